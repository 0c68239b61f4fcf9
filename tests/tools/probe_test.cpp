// halvera-probe (text and JSON) and halvera-recinfo on sound and damaged
// recordings: the exit status, the problems found, and the figures.
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "tests/tools/tools_fixtures.h"

namespace halvera::tools::test {
namespace {

namespace fs = std::filesystem;

// A segment of `count` small frames 40 ms apart from frame `first`, a key
// frame every 10, with as many sound frames.
recmaker::Segment segment(std::uint32_t first, std::uint32_t count) {
    // Frame numbers run on across segments, so `first` sets both the times and the fill bytes. The
    // end time is exclusive: segment(30, 30) runs from 1200 to 2400 ms while its last frame is at
    // 2360, and the next segment starts where this one ends.
    recmaker::Segment s;
    s.startTime = 40 * first;
    s.endTime = 40 * (first + count);
    for (std::uint32_t i = first; i < first + count; ++i) {
        // Payloads are 200 bytes of the frame number, not decodable pictures; type 5 marks a key
        // frame and 1 any other.
        s.video.push_back({std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(i)), 40 * i,
                           static_cast<std::uint8_t>(i % 10 == 0 ? 5 : 1), {}});
        s.audio.push_back({std::vector<std::uint8_t>(168, static_cast<std::uint8_t>(i)), 40 * i});
    }
    return s;
}

// Frames 0 to 89 in three segments of 30. As 0, 30 and 60 are multiples of ten, each segment
// begins with a key frame. The whole lasts 3600 ms and its last frame is at 3560 ms, figures the
// cases below rely on.
recmaker::Recording threeSegments() {
    recmaker::Recording r;
    r.segments = {segment(0, 30), segment(30, 30), segment(60, 30)};
    return r;
}

// The name is fixed, so a second call with the same directory replaces the first recording. Cases
// that cut or stretch the file must do so after this call.
std::string made(const ScratchDir& dir, const recmaker::Recording& recording) {
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    return dir.file("r.ifv").string();
}

// One recording and what both tools must say of it. The test adds `status` and its name to the jq
// checks itself, so a case need not repeat them.
struct ProbeCase {
    std::string name;
    // Called inside the test with that test's own directory; returns the path to probe, which need
    // not exist or lie in the directory.
    std::function<std::string(const ScratchDir&)> make;
    // 0 is sound, 1 damaged and 2 unreadable.
    int status;
    // Must equal the set of kinds in the JSON, so a kind reported several times is listed once
    // here and an unexpected kind fails the test.
    std::set<std::string> kinds;  // problems found
    // Evaluated with `.recordings[0]` as its input, so paths start there. It is put between single
    // quotes on a command line and must hold none itself; messages with an apostrophe are matched
    // by a regular expression with a dot in its place.
    std::string jsonChecks;       // a jq expression on the recording that must hold
};

class Probe : public testing::TestWithParam<ProbeCase> {};

// Empty lines are dropped, so jq printing nothing for a recording without problems gives an empty
// set, equal to an empty `kinds`.
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.insert(line);
    return out;
}

TEST_P(Probe, TextAndJsonTellTheStateAndTheProblems) {
    const auto& c = GetParam();
    ScratchDir dir;
    const std::string recording = c.make(dir);
    const std::string statusName = c.status == 0 ? "sound" : c.status == 1 ? "damaged" : "unreadable";

    const Ran text = run(std::string(HALVERA_PROBE) + " " + quote(recording));
    EXPECT_EQ(text.status, c.status);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the path and the state.
    EXPECT_EQ(text.out.rfind(recording + ": " + statusName + "\n", 0), 0u) << text.out;
    // This finds missing kinds only; kinds too many are caught by the comparison with the JSON
    // below.
    for (const auto& kind : c.kinds) EXPECT_NE(text.out.find("    " + kind + ": "), std::string::npos) << kind << "\n" << text.out;
    // Both sides are truth values: the heading must be absent exactly when no problems are
    // expected.
    EXPECT_EQ(text.out.find("  problems\n") == std::string::npos, c.kinds.empty());

    const std::string json = dir.file("probe.json").string();
    // tee keeps the JSON in a file for the two jq runs and still passes it on for the failure
    // messages. The pipeline's status is not the probe's, so the exit status is checked through
    // `.exit_status` instead.
    const Ran ran = run(std::string(HALVERA_PROBE) + " --json " + quote(recording) + " | tee " + quote(json));
    const Ran kinds = run("jq -r '.recordings[0].problems[].kind' " + quote(json));
    // Stops here if jq cannot parse the output, as the checks after it would only fail for the
    // same reason.
    ASSERT_EQ(kinds.status, 0) << "not JSON:\n" << ran.out;
    EXPECT_EQ(lines(kinds.out), c.kinds);
    // With -e, jq exits with a non-zero status when the result is false or null, which turns the
    // whole expression into one status to check. The parentheses around the case's checks keep an
    // operator in them from binding to the terms before.
    const Ran checked = run("jq -e '.format == \"halvera-probe\" and .version == 1 and (.recordings[0] | .status == \"" +
                            statusName + "\" and .exit_status == " + std::to_string(c.status) + " and (" + c.jsonChecks +
                            "))' " + quote(json));
    EXPECT_EQ(checked.status, 0) << c.jsonChecks << "\n" << ran.out;

    // The brief tool must agree with the probe on both the exit status and the state.
    const Ran brief = run(std::string(HALVERA_RECINFO) + " " + quote(recording));
    EXPECT_EQ(brief.status, c.status);
    EXPECT_NE(brief.out.find("  state     " + statusName), std::string::npos) << brief.out;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, Probe,
    testing::Values(
        ProbeCase{"sound_with_tone", [](const ScratchDir&) { return kToneRecording; }, 0, {},
                  ".width == 352 and .height == 288 and .duration_ms == 6018 and .totals == {\"segments\": 3, "
                  "\"video_frames\": 150, \"audio_frames\": 150} and (.segments | length) == 3 and "
                  ".segments[1].position > 200 and .segments[1].start_time == 2000 and .segments[1].video_capacity == 50 and "
                  "[.video.key_frames[].time] == [0, 2000, 4000] and .video.first_time == 0 and .video.last_time == 5960 and "
                  ".sound.present and .sound.frame_size == 168 and .sound.samples_per_frame == 321 and "
                  ".header.file_properties.file_text == \"This is custommp4 file ver 1\" and .header.sect.segment_count == 3 and "
                  ".header.video_stream.frame_rate == 25 and .container_messages == [] and .start_time_ms == 0 and "
                  ".first_frame_utc == null and .gaps == [] and .sound.holes == []"},
        ProbeCase{"sound_without_tone", [](const ScratchDir&) { return kSilentRecording; }, 0, {},
                  "(.sound.present | not) and .totals.audio_frames == 0 and .video.frames == 150"},
        ProbeCase{"broken_chain",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // The chain ends before this segment, so two segments are found while the
                      // header still counts three. Problems number segments from 0 and the
                      // container's message from 1: segment 2 is the message's 3.
                      r.segments[2].wrongIdentifier = true;
                      return made(d, r);
                  },
                  1, {"chain_broken"},
                  ".totals.segments == 2 and .header.sect.segment_count == 3 and .problems[0].segment == 2 and "
                  "(.container_messages[0] | startswith(\"ReadmdatSegmentObject3\"))"},
        ProbeCase{"cut_in_the_last_segment",
                  [](const ScratchDir& d) {
                      const std::string path = made(d, threeSegments());
                      // The last segment holds 30 * (200 + 168) = 11040 bytes of payload alone, so
                      // losing 1000 bytes touches no earlier segment.
                      fs::resize_file(path, fs::file_size(path) - 1000);
                      return path;
                  },
                  1, {"segment_past_end", "payload_past_end"}, ".problems[0].segment == 2"},
        ProbeCase{"count_above_capacity",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // Only the stored count changes: 30 frames are written and 35 claimed. The
                      // five entries beyond the real ones are taken as frames, which is why a
                      // backward time is expected as well.
                      r.segments[1].storedVideoCount = 35;
                      return made(d, r);
                  },
                  1, {"count_above_capacity", "video_time_backwards"},
                  ".segments[1].video_frames == 35 and .segments[1].video_capacity == 30"},
        ProbeCase{"table_past_the_end",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // A table of a million entries cannot fit in so small a file. The segment's
                      // tables are left unread, but segment 0 before it must still be read.
                      r.segments[1].storedAudioCount = 1000000;
                      return made(d, r);
                  },
                  1, {"count_above_capacity", "table_past_end"}, ".segments[1].tables_read == false and .segments[0].tables_read"},
        ProbeCase{"payload_beyond_128_mib_is_read",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // 100 bytes past 128 MiB. The frame is 200 bytes long, so it ends at
                      // 134217728 + 300, exactly the size the file is stretched to below; one byte
                      // less would put its payload past the end.
                      r.segments[1].video[3].storedPosition = 134217728 + 100;
                      const std::string path = made(d, r);
                      fs::resize_file(path, 134217728 + 300);  // sparse
                      return path;
                  },
                  0, {}, ".video.frames == 90 and .file_size == 134218028"},
        ProbeCase{"hd_key_frames_are_read",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      r.segments[1].video[0].payload.assign(300000, 5);
                      return made(d, r);
                  },
                  0, {}, ".video.longest_frame == 300000"},
        ProbeCase{"frame_beyond_16_mib",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // One byte more than the 16777216 that the message names as the limit.
                      r.segments[2].video[4].payload.assign(16777217, 0);
                      r.segments[2].video[4].storedPosition = 1 << 20;
                      const std::string path = made(d, r);
                      // The file is made long enough for the whole frame, so that its size is the
                      // only problem and no payload lies past the end.
                      fs::resize_file(path, (1 << 20) + 16777217);  // sparse
                      return path;
                  },
                  1, {"frame_too_large"},
                  ".problems[0].segment == 2 and (.problems[0].message | contains(\"16777216 bytes\")) and "
                  ".video.longest_frame == 16777217"},
        ProbeCase{"time_stamps_going_back",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // Frame 35 drops from 1400 ms to 10, below the 1360 of the frame before it.
                      r.segments[1].video[5].timeStamp = 10;
                      // Sound frame 60 drops from 2400 ms to 0, so each stream has its own
                      // backward step and its own kind of problem.
                      r.segments[2].audio[0].timeStamp = 0;
                      return made(d, r);
                  },
                  1, {"video_time_backwards", "audio_time_backwards"}, ".video.frames == 90"},
        ProbeCase{"late_start_with_a_clock",
                  [](const ScratchDir& d) {
                      // The time line starts an hour into the recorder's clock.
                      auto r = threeSegments();
                      // Segment bounds and both streams must move together; the duration then
                      // stays 3600 ms although the times start at 3600000.
                      for (auto& s : r.segments) {
                          s.startTime += 3600000;
                          s.endTime += 3600000;
                          for (auto& v : s.video) v.timeStamp += 3600000;
                          for (auto& a : s.audio) a.timeStamp += 3600000;
                      }
                      // Seconds since 1970, that is 2023-11-14 22:13:20 UTC. It belongs to the
                      // start of the time line and not to time 0: the first frame, at 3600000 ms,
                      // gets exactly this time and the last one 3.560 s more.
                      r.creationTime = 1700000000;
                      return made(d, r);
                  },
                  0, {},
                  ".start_time_ms == 3600000 and .duration_ms == 3600 and .video.first_time == 3600000 and "
                  ".first_frame_utc == \"2023-11-14T22:13:20.000Z\" and .last_frame_utc == \"2023-11-14T22:13:23.560Z\""},
        ProbeCase{"duration_far_from_the_last_frame",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // The frames still end at 3560 ms, so the header's idea of the length and
                      // the last frame disagree by nearly a minute.
                      r.segments[2].endTime = 60000;
                      return made(d, r);
                  },
                  1, {"duration_mismatch"}, ".duration_ms == 60000"},
        ProbeCase{"no_video",
                  [](const ScratchDir& d) {
                      auto r = threeSegments();
                      // The sound stays, so the recording opens and has segments; with no video
                      // frame the first time is null rather than 0.
                      for (auto& s : r.segments) s.video.clear();
                      return made(d, r);
                  },
                  1, {"no_video"}, ".video.frames == 0 and .video.key_frames == [] and .video.first_time == null"},
        ProbeCase{"not_a_recording",
                  [](const ScratchDir& d) {
                      // Long enough to be refused for its content, unlike the 67 bytes of the next
                      // case, which are refused for their length. The temporary stream is closed
                      // at the end of the statement, so the bytes are on file before the probe
                      // runs.
                      std::ofstream(d.file("noise.ifv"), std::ios::binary) << std::string(3000, '\x5a');
                      return d.file("noise.ifv").string();
                  },
                  2, {"cannot_open"},
                  ".header == null and .segments == [] and .container_messages == [\"ReadFilePropertiesObject failed 2\"] and "
                  "(.problems[0].message | test(\"^it is not a recording: it does not begin with a recording.s header$\")) and "
                  ".gaps == null"},
        ProbeCase{"too_short_for_a_header",
                  [](const ScratchDir& d) {
                      std::ofstream(d.file("short.ifv"), std::ios::binary) << std::string(67, '\x11');
                      return d.file("short.ifv").string();
                  },
                  2, {"cannot_open"},
                  "(.problems[0].message | test(\"^it is not a recording: it is too short for a recording.s header$\"))"},
        ProbeCase{"missing_file", [](const ScratchDir& d) { return d.file("none.ifv").string(); }, 2, {"cannot_open"},
                  ".container_messages == [\"open file failed\"] and "
                  ".problems[0].message == \"there is no such file (No such file or directory)\""},
        ProbeCase{"folder",
                  [](const ScratchDir& d) {
                      fs::create_directory(d.file("folder.ifv"));
                      return d.file("folder.ifv").string();
                  },
                  2, {"cannot_open"}, ".problems[0].message == \"it is a folder, not a recording\""},
        ProbeCase{"empty_file",
                  [](const ScratchDir& d) {
                      // Opening the stream and letting it go at once leaves a file of 0 bytes.
                      std::ofstream(d.file("empty.ifv"), std::ios::binary);
                      return d.file("empty.ifv").string();
                  },
                  2, {"cannot_open"}, ".problems[0].message == \"it is empty (0 bytes), not a recording\""}),
    CaseName());

// With several recordings the highest status wins, whatever their order, while the JSON keeps one
// entry per recording in the order given.
TEST(ProbeCommand, TheWorstRecordingGivesTheExitStatus) {
    ScratchDir dir;
    auto r = threeSegments();
    r.segments[2].wrongIdentifier = true;
    const std::string damaged = made(dir, r);
    const std::string missing = dir.file("none.ifv").string();
    EXPECT_EQ(run(std::string(HALVERA_PROBE) + " " + quote(kToneRecording) + " " + quote(damaged)).status, 1);
    const Ran all = run(std::string(HALVERA_PROBE) + " --json " + quote(kToneRecording) + " " + quote(damaged) + " " + quote(missing) +
                        " | jq -r '.recordings[].status'");
    EXPECT_EQ(all.out, "sound\ndamaged\nunreadable\n");
    // The unreadable file comes first here, so a sound one after it must not bring the status back
    // to 0.
    EXPECT_EQ(run(std::string(HALVERA_PROBE) + " " + quote(missing) + " " + quote(kToneRecording)).status, 2);
    // A call without recordings, or with an unknown option, gives 2 as well, even if the recording
    // named is sound.
    EXPECT_EQ(run(std::string(HALVERA_PROBE)).status, 2);
    EXPECT_EQ(run(std::string(HALVERA_PROBE) + " --bogus " + quote(kToneRecording)).status, 2);
}

TEST(ProbeCommand, SaysInPlainWordsWhyAFileIsNoRecording) {
    ScratchDir dir;
    fs::create_directory(dir.file("folder"));
    std::ofstream(dir.file("empty.ifv"), std::ios::binary);
    struct Case {
        std::string path;
        std::string says;
    };
    // The first path is deliberately not created. Both tools must give the same sentence, the
    // probe after `cannot_open` and the brief tool after the state.
    const Case cases[] = {
        {dir.file("none.ifv").string(), "there is no such file (No such file or directory)"},
        {dir.file("folder").string(), "it is a folder, not a recording"},
        {dir.file("empty.ifv").string(), "it is empty (0 bytes), not a recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Ran full = run(std::string(HALVERA_PROBE) + " " + quote(c.path));
        EXPECT_EQ(full.status, 2);
        EXPECT_NE(full.out.find("    cannot_open: " + c.says + "\n"), std::string::npos) << full.out;
        const Ran brief = run(std::string(HALVERA_RECINFO) + " " + quote(c.path));
        EXPECT_EQ(brief.status, 2);
        EXPECT_NE(brief.out.find("  state     unreadable: " + c.says + "\n"), std::string::npos) << brief.out;
    }
}

// Recordings of two segments, each of 10 frames of both streams 40 ms apart
// (sound frames of 40 ms), the second `jumpMs` after the first ends, and
// with sound frames of the first segment taken out.
struct TimeLineCase {
    std::string name;
    // Added to all times of the second segment. The frames on either side of the join are 40 ms
    // apart already, so the distance between them is `jumpMs` + 40; the cases at the limit
    // subtract 40 to get 10000 and 10001.
    std::uint32_t jumpMs;
    // Must be in ascending order, as the test removes them from the back.
    std::vector<std::uint32_t> soundLeftOut;  // sound frames of segment 0
    // Compared as text with jq's compact output, so spacing and the order of the keys matter.
    std::string gaps;   // the JSON of .gaps
    std::string holes;  // the JSON of .sound.holes
};

class TimeLine : public testing::TestWithParam<TimeLineCase> {};

TEST_P(TimeLine, GapsAndSoundHolesAreListedWithTheirTimes) {
    const auto& c = GetParam();
    ScratchDir dir;
    recmaker::Recording r;
    r.segments = {segment(0, 10), segment(10, 10)};
    // Going from the highest index down keeps the lower ones valid. Removing 2, 3, 4 in rising
    // order would take out frames 2, 4 and 6.
    for (auto it = c.soundLeftOut.rbegin(); it != c.soundLeftOut.rend(); ++it)
        r.segments[0].audio.erase(r.segments[0].audio.begin() + *it);
    auto& later = r.segments[1];
    later.startTime += c.jumpMs;
    later.endTime += c.jumpMs;
    for (auto& v : later.video) v.timeStamp += c.jumpMs;
    for (auto& a : later.audio) a.timeStamp += c.jumpMs;
    const std::string path = made(dir, r);

    // The exit status is fetched along with the lists because gaps and holes are not damage: it
    // must stay 0 in all these cases.
    const Ran gaps = run(std::string(HALVERA_PROBE) + " --json " + quote(path) +
                         " | jq -c '.recordings[0] | [.gaps, .sound.holes, .exit_status]'");
    EXPECT_EQ(gaps.out, "[" + c.gaps + "," + c.holes + ",0]\n");
}

// A hole runs from the end of one sound frame to the start of the next: without frames 2 to 4 it
// is 80 to 200 ms, 120 / 40 = 3 frames. A gap is measured between frame times and must exceed 10
// s. At exactly 10000 ms the pause is a hole from 400 to 10360 ms, 249 frames; one millisecond
// more makes it a gap, and it is then not listed as a hole too.
INSTANTIATE_TEST_SUITE_P(
    Recordings, TimeLine,
    testing::Values(
        TimeLineCase{"none", 0, {}, "[]", "[]"},
        TimeLineCase{"one_sound_frame_missing", 0, {4}, "[]",
                     "[{\"from_time\":160,\"to_time\":200,\"length_ms\":40,\"missing_frames\":1}]"},
        TimeLineCase{"three_sound_frames_missing", 0, {2, 3, 4}, "[]",
                     "[{\"from_time\":80,\"to_time\":200,\"length_ms\":120,\"missing_frames\":3}]"},
        TimeLineCase{"a_pause_of_10_s_is_no_gap_and_a_hole_in_the_sound", 10000 - 40, {}, "[]",
                     "[{\"from_time\":400,\"to_time\":10360,\"length_ms\":9960,\"missing_frames\":249}]"},
        TimeLineCase{"a_pause_longer_than_10_s_is_a_gap", 10001 - 40, {},
                     "[{\"after_time\":360,\"before_time\":10361,\"length_ms\":10001}]", "[]"},
        TimeLineCase{"a_gap_and_a_hole", 60000, {7},
                     "[{\"after_time\":360,\"before_time\":60400,\"length_ms\":60040}]",
                     "[{\"from_time\":280,\"to_time\":320,\"length_ms\":40,\"missing_frames\":1}]"}),
    CaseName());

TEST(ProbeCommand, TheTextListsGapsAndSoundHoles) {
    ScratchDir dir;
    recmaker::Recording r;
    r.segments = {segment(0, 10), segment(10, 10)};
    // The end of the range is exclusive, so frames 2 and 3 go, leaving a hole from 80 to 160 ms.
    r.segments[0].audio.erase(r.segments[0].audio.begin() + 2, r.segments[0].audio.begin() + 4);
    // The second segment now begins at 20400 ms, 20040 ms after the last frame of the first at
    // 360.
    for (auto& v : r.segments[1].video) v.timeStamp += 20000;
    for (auto& a : r.segments[1].audio) a.timeStamp += 20000;
    r.segments[1].startTime += 20000;
    r.segments[1].endTime += 20000;
    const Ran text = run(std::string(HALVERA_PROBE) + " " + quote(made(dir, r)));
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_NE(text.out.find("  gaps             1 of more than 10 s with no frame: 360 ms to 20400 ms (20040 ms)\n"),
              std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  sound holes      1 where sound frames are missing: 80 ms to 160 ms (2 frames)\n"),
              std::string::npos) << text.out;
}

TEST(ProbeCommand, RandomDamageNeverBreaksTheJson) {
    ScratchDir dir;
    const std::string path = made(dir, threeSegments());
    std::ifstream in(path, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A fixed seed, so a failing trial number stands for the same damage on the next run.
    std::mt19937 random(13);
    for (int trial = 0; trial < 40; ++trial) {
        // Starts again from the intact bytes, so damage does not add up over the trials.
        std::string damaged = whole;
        // One to six bytes are overwritten, depending on the trial; a byte may happen to get the
        // value it had.
        for (int flips = 0; flips < 1 + trial % 6; ++flips)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        std::ofstream(dir.file("d.ifv"), std::ios::binary | std::ios::trunc) << damaged;
        // Any exit status in the JSON will do, including 0, which jq does not count as false. The
        // check fails if the output cannot be parsed or holds no exit status.
        const Ran ran = run(std::string(HALVERA_PROBE) + " --json " + quote(dir.file("d.ifv").string()) +
                            " | jq -e '.recordings[0].exit_status'");
        EXPECT_EQ(ran.status, 0) << "trial " << trial;
    }
}

}  // namespace
}  // namespace halvera::tools::test
