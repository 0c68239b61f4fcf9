// The folder probe opens each file once and tells its outline from its
// probe; what it prints is byte for byte what it printed when every file's
// outline was read first and each recording opened again for its probe.
// Folders of sound recordings beside each kind of damaged file and file
// that is none.
#include <fstream>
#include <functional>

#include "recording_set/recording_set.h"
#include "tests/support/named_cases.h"
#include "tests/support/scratch_dir.h"
#include "tools/common/set_input.h"
#include "tools/recmaker/recording_maker.h"
#include "tools/probe/probe_many.h"
#include "tools/probe/set_probe.h"

namespace halvera::tools::test {
namespace {

namespace fs = std::filesystem;
using halvera::test::CaseName;
using halvera::test::PrintTo;
using halvera::test::ScratchDir;

// 2026-12-16 12:00:00 on the recorder's clock.
constexpr std::uint32_t kNoon = 1797422400;

// A recording of three segments of 10 frames each 40 ms apart, a key frame
// every 10, with as many sound frames, created `creation` seconds.
recmaker::Recording recording(std::uint32_t creation) {
    recmaker::Recording r;
    r.creationTime = creation;
    // The index i runs on through the whole recording, so the time line has no break between
    // segments: segment 2 holds frames 20 to 29, stamped 800 to 1160 ms, and spans 800 to 1200 ms.
    for (std::uint32_t s = 0; s < 3; ++s) {
        recmaker::Segment segment;
        segment.startTime = 400 * s;
        segment.endTime = 400 * (s + 1);
        for (std::uint32_t i = 10 * s; i < 10 * (s + 1); ++i) {
            // Each frame is filled with its own index, so frames differ from one another but hold
            // no decodable picture; these tests need only the container's structure. Frames 0, 10
            // and 20 open their segments as key frames.
            segment.video.push_back({std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(i)), 40 * i,
                                     static_cast<std::uint8_t>(i % 10 == 0 ? 5 : 1), {}});
            segment.audio.push_back({std::vector<std::uint8_t>(168, static_cast<std::uint8_t>(i)), 40 * i});
        }
        r.segments.push_back(segment);
    }
    return r;
}

// The probe as it was first written: every outline read, then every file
// probed again. What the folder probe prints is defined by it.
SetProbe probedTwice(const std::string& folder) {
    SetProbe set;
    set.folder = folder;
    set.contents = recording_set::gatherSet({fs::path(folder)}, quietOutline);
    // The chosen camera is an index into the list of cameras, so it may be used only when there is
    // one. Otherwise the timeline stays as constructed.
    if (!set.contents.cameras.empty())
        set.timeline = recording_set::SetTimeline(set.contents.cameras[set.contents.chosenCamera].recordings);
    // Reports follow the timeline's order, not the order in which files were found, and those of
    // left-out files are kept apart. The comparison is of bytes, so probeSet has to give both
    // lists in this same order.
    for (const auto& r : set.timeline.recordings()) set.reports.push_back(probeRecording(r.path.string()));
    for (const auto& file : set.contents.leftOut) set.leftOutReports.push_back(probeRecording(file.path.string()));
    return set;
}

// The recordings of the timeline come first, then the files left out. Both probes go through this
// function, so a difference in the JSON comes from the reports and not from how they were joined.
std::vector<ProbeReport> allReports(const SetProbe& set) {
    std::vector<ProbeReport> reports = set.reports;
    reports.insert(reports.end(), set.leftOutReports.begin(), set.leftOutReports.end());
    return reports;
}

struct FolderCase {
    std::string name;
    // Writes a file beside the sound recordings of the folder.
    std::function<void(const fs::path& folder)> add;
};

class FolderProbe : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderProbe, PrintsTheSameBytesAsProbingEachFileTwice) {
    ScratchDir dir;
    const fs::path folder = dir.file("day");
    fs::create_directory(folder);
    // Each recording lasts 1.2 s, so camera ch01_ has a gap from 12:00:01.2 to 12:01:00. The
    // damaged files that most cases add are created at 12:00:30, within that gap. The second
    // camera makes the probe choose between two.
    recmaker::writeRecording(folder / "ch01_20261216120000.ifv", recording(kNoon));
    recmaker::writeRecording(folder / "ch01_20261216120100.ifv", recording(kNoon + 60));
    recmaker::writeRecording(folder / "ch02_20261216120000.ifv", recording(kNoon));
    GetParam().add(folder);

    const SetProbe once = probeSet(folder.string());
    const SetProbe twice = probedTwice(folder.string());
    // Both results are printed by the same functions, so the checks compare what the two ways of
    // probing gathered. They say nothing of whether a report's wording is right.
    EXPECT_EQ(once.exitStatus(), twice.exitStatus());
    EXPECT_EQ(setTextReport(once), setTextReport(twice));
    // The reports are made again with the clock corrected by an hour back, in milliseconds.
    EXPECT_EQ(setTextReport(once, -3'600'000), setTextReport(twice, -3'600'000));
    EXPECT_EQ(jsonReport(allReports(once), {once}), jsonReport(allReports(twice), {twice}));
    // The LL suffix is needed: 400 days are 34560000000 ms, which would overflow a 32-bit int.
    EXPECT_EQ(jsonReport(allReports(once), {once}, 400 * 86'400'000LL),
              jsonReport(allReports(twice), {twice}, 400 * 86'400'000LL));
}

// A damaged copy of the sound recording named `name`.
std::function<void(const fs::path&)> damaged(const std::string& name,
                                             const std::function<void(recmaker::Recording&)>& damage) {
    // Name and damage are captured by value, since the function runs only when the test does, long
    // after the references passed to damaged() have ended.
    return [name, damage](const fs::path& folder) {
        recmaker::Recording r = recording(kNoon + 30);
        damage(r);
        recmaker::writeRecording(folder / name, r);
    };
}

// A stored count of 1000000 in a segment of 10 frames asks for a table that ends far past the
// file's end. It is tried in the first, middle and last segment and for pictures and sound,
// because a reader can meet the damage at different points.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderProbe,
    testing::Values(
        FolderCase{"sound_recordings_only", [](const fs::path&) {}},
        FolderCase{"an_overlapping_recording",
                   [](const fs::path& folder) {
                       // Created at the same second as the first recording of ch01_, so the two
                       // cover the same 1.2 s; the added letter only keeps the names apart.
                       recmaker::writeRecording(folder / "ch01_20261216120000b.ifv", recording(kNoon));
                   }},
        FolderCase{"a_broken_chain", damaged("ch01_20261216120030.ifv",
                                             [](recmaker::Recording& r) { r.segments[2].wrongIdentifier = true; })},
        FolderCase{"a_first_table_past_the_end_opens_no_more",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) { r.segments[0].storedVideoCount = 1000000; })},
        FolderCase{"a_last_video_table_past_the_end",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) { r.segments[2].storedVideoCount = 1000000; })},
        FolderCase{"a_last_sound_table_past_the_end",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) { r.segments[2].storedAudioCount = 1000000; })},
        FolderCase{"a_middle_video_table_past_the_end",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) { r.segments[1].storedVideoCount = 1000000; })},
        FolderCase{"more_frames_than_slots",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) { r.segments[2].storedVideoCount = 14; })},
        FolderCase{"video_only_in_the_middle",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) {
                               // Pictures remain in segment 1 alone, while all three segments keep
                               // their sound.
                               r.segments[0].video.clear();
                               r.segments[2].video.clear();
                           })},
        FolderCase{"no_pictures",
                   damaged("ch01_20261216120030.ifv",
                           [](recmaker::Recording& r) {
                               for (auto& s : r.segments) s.video.clear();
                           })},
        FolderCase{"stamps_going_back",
                   damaged("ch01_20261216120030.ifv", [](recmaker::Recording& r) { r.segments[2].video[9].timeStamp = 5; })},
        FolderCase{"a_cut_recording",
                   [](const fs::path& folder) {
                       const fs::path path = folder / "ch01_20261216120030.ifv";
                       recmaker::writeRecording(path, recording(kNoon + 30));
                       // The file is first written whole and then loses its last 500 bytes, so
                       // everything before the cut is as in a sound recording.
                       fs::resize_file(path, fs::file_size(path) - 500);
                   }},
        FolderCase{"another_camera_with_no_pictures",
                   damaged("ch02_20261216120030.ifv",
                           [](recmaker::Recording& r) {
                               for (auto& s : r.segments) s.video.clear();
                           })},
        FolderCase{"a_first_camera_with_no_pictures",
                   [](const fs::path& folder) {
                       // The prefix aa_ sorts before ch01_, so the first camera by name has no
                       // picture at all, and beside its recording lies a text file with the same
                       // prefix.
                       recmaker::Recording r = recording(kNoon);
                       for (auto& s : r.segments) s.video.clear();
                       recmaker::writeRecording(folder / "aa_20261216120000.ifv", r);
                       std::ofstream(folder / "aa_notes.ifv") << "not a recording\n";
                   }},
        FolderCase{"a_file_that_is_no_recording",
                   [](const fs::path& folder) { std::ofstream(folder / "notes.ifv") << "not a recording\n"; }},
        FolderCase{"an_empty_file", [](const fs::path& folder) { std::ofstream(folder / "ch01_empty.IFV"); }}),
    CaseName());

// Many files probed side by side give each its own report, container
// lines included, as probing them one after the other does.
TEST(FolderProbe, FilesProbedSideBySideGetTheirOwnReports) {
    ScratchDir dir;
    std::vector<std::string> paths;
    // The number of files grows with kFilesPerProbeThread, so the list stays twelve times that
    // long if the constant changes.
    for (std::size_t i = 0; i < 12 * kFilesPerProbeThread; ++i) {
        // The number is only counted up, so from i = 60 on its last digits are no longer valid
        // seconds. The names stay distinct and in order. The creation times are 1 s apart and the
        // recordings 1.2 s long, so neighbours overlap.
        const fs::path path = dir.file("ch01_" + std::to_string(20261216120000 + i) + ".ifv");
        recmaker::Recording r = recording(kNoon + static_cast<std::uint32_t>(i));
        // The periods 7, 11, 5 and 13 share no factor, so the kinds of damage fall on differing
        // files and sometimes meet. File 1 has a wrong identifier and file 2 a wrong sound count.
        // File 8 is due both a wrong identifier and the overwriting below, which leaves nothing of
        // the recording.
        if (i % 7 == 1) r.segments[1].wrongIdentifier = true;
        if (i % 11 == 2) r.segments[0].storedAudioCount = 1000000;
        recmaker::writeRecording(path, r);
        if (i % 5 == 3) std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(100 + i, '\x5a');
        // Files 4, 17 and so on are listed under a name that was never written, so the list also
        // has paths that cannot be opened. The recordings made for them stay in the directory and
        // are met by probeSet below.
        paths.push_back(i % 13 == 4 ? dir.file("none" + std::to_string(i) + ".ifv").string() : path.string());
    }
    std::vector<ProbeReport> oneByOne;
    for (const std::string& path : paths) oneByOne.push_back(probeRecording(path));
    const std::vector<ProbeReport> sideBySide = probeRecordings(paths);
    // The reports have to come back in the order of the paths, whichever file is finished first;
    // the comparison after this would show two that changed places.
    ASSERT_EQ(sideBySide.size(), paths.size());
    EXPECT_EQ(jsonReport(sideBySide), jsonReport(oneByOne));

    // Their JSON texts, made side by side in batches, stand in order: the
    // document of all is each one's text between the same head and tail.
    std::vector<ProbeReport> twiceOver = oneByOne;
    // The list is doubled to give the JSON writer more reports to divide than there are files.
    twiceOver.insert(twiceOver.end(), oneByOne.begin(), oneByOne.end());
    const std::string head = "{\"format\": \"halvera-probe\", \"version\": 1, \"clock_correction\": null, "
                             "\"recordings\": [\n";
    const std::string tail = "\n], \"sets\": []}\n";
    std::string joined = head;
    for (std::size_t i = 0; i < twiceOver.size(); ++i) {
        const std::string alone = jsonReport({twiceOver[i]});
        // Stops the test if the head differs. It also proves that the text is at least as long as
        // the head, so the substr below cannot start past its end.
        ASSERT_EQ(alone.substr(0, head.size()), head);
        // Takes what lies between head and tail and puts a comma and line break before each report
        // but the first. The tail is not checked here; a different one would show in the
        // comparison after the loop.
        joined += (i ? ",\n" : "") + alone.substr(head.size(), alone.size() - head.size() - tail.size());
    }
    EXPECT_EQ(jsonReport(twiceOver), joined + tail);
    // The directory holds every file written above, damaged and overwritten ones included, but not
    // the missing names of the list.
    const SetProbe once = probeSet(dir.path().string());
    const SetProbe twice = probedTwice(dir.path().string());
    EXPECT_EQ(setTextReport(once), setTextReport(twice));
    EXPECT_EQ(jsonReport(allReports(once), {once}), jsonReport(allReports(twice), {twice}));
}

TEST(FolderProbe, AFolderOfNoRecordingIsDescribedAsBefore) {
    ScratchDir dir;
    std::ofstream(dir.file("notes.ifv")) << "not a recording\n";
    const SetProbe once = probeSet(dir.path().string());
    const SetProbe twice = probedTwice(dir.path().string());
    EXPECT_EQ(setTextReport(once), setTextReport(twice));
    EXPECT_EQ(jsonReport(allReports(once), {once}), jsonReport(allReports(twice), {twice}));
    // The comparisons above show only that both ways agree, so the status itself is pinned here: a
    // folder without any recording ends in 2.
    EXPECT_EQ(once.exitStatus(), 2);
}

}  // namespace
}  // namespace halvera::tools::test
