// The recording maker: access units split from an H.264 stream, and
// recordings written by the command that the library reads back frame for
// frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/container/container_fixtures.h"
#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// NAL units by their header byte and first payload byte. A slice whose first
// payload byte has its top bit set starts a new picture (first_mb_in_slice 0).
const Bytes kAud = {0, 0, 0, 1, 0x09, 0xF0};
// The low five bits of the byte after the start code are the unit's type: 0x67 gives 7, a sequence
// parameter set. Start codes of three and of four bytes are mixed in these constants so that the
// splitter meets both.
const Bytes kSps = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E};
const Bytes kPps = {0, 0, 1, 0x68, 0xCE, 0x38, 0x80};
const Bytes kSei = {0, 0, 1, 0x06, 0x05, 0x01, 0x80};
// 0x65 gives type 5, a slice of an IDR picture, and 0x88 has its top bit set, so this slice starts
// a picture.
const Bytes kIdr = {0, 0, 1, 0x65, 0x88, 0x84, 0x21};
const Bytes kP = {0, 0, 0, 1, 0x41, 0x9A, 0x02};
// 0x30 is 0011 0000 in bits: two leading zeros, then 110, which is 6, and the Exp-Golomb code
// stands for one less, 5. With the top bit clear, the slice continues the picture before it.
const Bytes kPSecondSlice = {0, 0, 1, 0x41, 0x30, 0x11};  // first_mb_in_slice 5

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The test indexes idr by unit without checking its length, so a row needs exactly one flag for
// each entry of units.
struct SplitCase {
    const char* name;
    std::vector<Bytes> units;  // the stream is these units joined
    std::vector<bool> idr;
};

class AccessUnitSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(AccessUnitSplit, GivesOneUnitPerPicture) {
    Bytes stream;
    for (const Bytes& unit : GetParam().units) stream.insert(stream.end(), unit.begin(), unit.end());
    const auto units = recmaker::splitAccessUnits(stream);
    // A wrong count ends the test here, since the loop below indexes the expected units by the
    // position of the actual ones.
    ASSERT_EQ(units.size(), GetParam().units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Whole units are compared, start codes and parameter sets included, so a byte lost or
        // moved to the neighbouring unit fails. The extra zero of a four-byte start code belongs
        // to the unit it opens.
        EXPECT_EQ(units[i].bytes, GetParam().units[i]) << "unit " << i;
        EXPECT_EQ(units[i].idr, GetParam().idr[i]) << "unit " << i;
    }
}

// Without delimiters, a parameter set, an SEI or a first slice that follows a picture has to open
// the next unit. In the last row the second slice stays with the kP before it, while the kP after
// it begins a unit of its own.
const SplitCase kSplits[] = {
    {"WithDelimiters", {join({kAud, kSps, kPps, kIdr}), join({kAud, kP}), join({kAud, kP})}, {true, false, false}},
    {"WithoutDelimiters", {join({kSps, kPps, kIdr}), kP, kP, join({kSps, kPps, kIdr})}, {true, false, false, true}},
    {"SeiOpensAUnit", {join({kSps, kPps, kSei, kIdr}), join({kSei, kP})}, {true, false}},
    {"SlicesOfOnePicture", {join({kSps, kPps, kIdr}), join({kP, kPSecondSlice}), kP}, {true, false, false}},
};

INSTANTIATE_TEST_SUITE_P(RecordingMaker, AccessUnitSplit, testing::ValuesIn(kSplits),
                         CaseName{});

TEST(RecordingPlan, SpreadsFramesOverSegmentsOnOneTimeLine) {
    std::vector<recmaker::AccessUnit> video(120, recmaker::AccessUnit{{1, 2, 3}, false});
    // Frames 0, 50 and 100 are key frames, in step with framesPerSegment, so each of the three
    // segments can begin with one; the frame type 5 checked below depends on it.
    for (std::size_t i = 0; i < video.size(); i += 50) video[i].idr = true;
    const std::vector<Bytes> audio(100, Bytes(168, 7));
    recmaker::RecordingPlan plan;
    plan.framesPerSegment = 50;
    plan.startMs = 1000;
    const recmaker::Recording recording = recmaker::planRecording(plan, video, audio);

    ASSERT_EQ(recording.segments.size(), 3u);
    const std::uint32_t starts[] = {1000, 3000, 5000};
    // The last segment ends one frame after the last video frame (120 frames at
    // 25/s: 4800 ms), which outlasts the audio (100 x 321 samples: 4012 ms).
    const std::uint32_t ends[] = {3000, 5000, 5800};
    std::size_t audioFrames = 0;
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(recording.segments[s].startTime, starts[s]) << s;
        EXPECT_EQ(recording.segments[s].endTime, ends[s]) << s;
        EXPECT_EQ(recording.segments[s].video.front().frameType, 5) << s;
        // A frame belongs to the segment whose half-open range holds its stamp. The last segment
        // gets no audio: frame 99 is stamped 1000 + 3972 = 4972, before 5000, so this loop must
        // allow an empty list.
        for (const auto& frame : recording.segments[s].audio) {
            EXPECT_GE(frame.timeStamp, recording.segments[s].startTime);
            EXPECT_LT(frame.timeStamp, recording.segments[s].endTime);
        }
        audioFrames += recording.segments[s].audio.size();
    }
    // Together with the range checks above, the sum shows that no audio frame was dropped or
    // stored twice at a segment boundary.
    EXPECT_EQ(audioFrames, 100u);
    EXPECT_EQ(recording.segments[2].video.back().timeStamp, 1000u + 119 * 40);
    // Audio frame 50 is the first at or after 2000 ms: 50 x 321 samples / 8 = 2006 ms.
    EXPECT_EQ(recording.segments[1].audio.front().timeStamp, 1000u + 2006u) << "audio frames keep their own clock";
}

TEST(RecordingPlan, ShapesRecordingsAsRecordersWriteThem) {
    std::vector<recmaker::AccessUnit> video(100, recmaker::AccessUnit{{1, 2, 3}, false});
    const std::vector<Bytes> audio(100, Bytes(168, 7));
    recmaker::RecordingPlan plan;
    plan.startMs = 3'600'000;
    plan.creationTime = 1'700'000'000;
    plan.skippedVideoFrames = 10;
    // Each pair is a first frame and a count, in numbers of the input. The second hole runs past
    // the end: of 98 to 102 only 98 and 99 exist, so 100 - 3 - 2 = 95 frames remain.
    plan.audioHoles = {{20, 3}, {98, 5}};
    // The gap's place is on the recording's time line, startMs included, so this is 2000 ms in.
    // Stamps from there on move by gapMs and earlier ones stay.
    plan.gapAtMs = 3'602'000;
    plan.gapMs = 60'000;
    const recmaker::Recording recording = recmaker::planRecording(plan, video, audio);

    ASSERT_EQ(recording.segments.size(), 1u);
    const recmaker::Segment& segment = recording.segments[0];
    EXPECT_EQ(recording.creationTime, 1'700'000'000u);
    EXPECT_EQ(segment.startTime, 3'600'000u);
    ASSERT_EQ(segment.video.size(), 90u) << "the first 10 frames are left out";
    EXPECT_EQ(segment.video.front().timeStamp, 3'600'400u) << "the rest keep their times";
    ASSERT_EQ(segment.audio.size(), 95u) << "frames 20-22 and 98-99 are left out";
    EXPECT_EQ(segment.audio.front().timeStamp, 3'600'000u) << "the sound starts at the origin";
    // Index 20 holds input frame 23, because 20 to 22 are gone. Its stamp still follows from its
    // input number: 23 x 321 / 8 = 922 ms in whole numbers.
    EXPECT_EQ(segment.audio[20].timeStamp, 3'600'000u + 23 * 321 / 8) << "the hole's frames are missing";
    // Video frame 50 is stamped 2000 ms in, the first at the gap.
    EXPECT_EQ(segment.video[39].timeStamp, 3'600'000u + 49 * 40);
    // Ten frames were skipped, so index 40 is input frame 50: 2000 ms plus the 60,000 of the gap,
    // while index 39 before it stays at 1960.
    EXPECT_EQ(segment.video[40].timeStamp, 3'600'000u + 50 * 40 + 60'000);
    // The end counts all 100 input audio frames, the left-out 98 and 99 too: 4012 ms against 4000
    // ms of video, then the gap, which gives 3,664,012.
    EXPECT_EQ(segment.endTime, 3'600'000u + 100 * 321 / 8 + 60'000) << "the sound outlasts the pictures";
}

// The stream buffer iterators take every byte as it is, whitespace included. A file that cannot be
// opened gives an empty vector, which the size checks in the callers then catch.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RecordingMakerCommand, WritesSegmentsThatReadBackFrameForFrame) {
    const std::filesystem::path stream = HALVERA_FIXTURE_H264;
    ScratchDir dir;
    const auto recordingPath = dir.file("made.ifv");
    const std::string command = std::string(HALVERA_RECMAKER) + " -o " + recordingPath.string() + " --h264 " +
                                stream.string() + " --segment-frames 20";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The expected frames come from the same splitter, run here on the source stream;
    // AccessUnitSplit tests the splitter itself, so this test is about what is written and read
    // back.
    const auto units = recmaker::splitAccessUnits(readFile(stream));
    ASSERT_EQ(units.size(), 75u) << "3 s at 25 frames/s";
    OpenedFile opened;
    opened.handle = custommp4_open(recordingPath.c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_get_video_frame_count(opened.handle), 75u);
    EXPECT_EQ(custommp4_get_duration(opened.handle), 3000u);
    // The frames are read in order through one handle with no seek, so segment changes must not
    // show: stamps run on in steps of 40, and frames 0 and 50 of the fixture are its key frames.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const VideoRead read = readVideo(opened.handle);
        ASSERT_EQ(read.bytes, units[i].bytes) << "frame " << i;
        EXPECT_EQ(read.timeStamp, 40 * i) << "frame " << i;
        EXPECT_EQ(read.delta, 40u) << "frame " << i;
        EXPECT_EQ(read.frameType, i % 50 == 0 ? 5 : 1) << "frame " << i;
    }
    // After the last frame a read gives 0, so the recording holds no frame beyond the 75.
    EXPECT_EQ(readVideo(opened.handle).result, 0u);
}

// A copy with another creation time differs from its recording in the
// header's two times alone; the end time keeps its distance.
TEST(RecordingMakerCommand, CopiesARecordingWithAnotherCreationTime) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.creationTime = 1000;
    recording.segments = {makeSegment(0, 10, 10)};
    Bytes original = recmaker::buildRecording(recording);
    // An end time 90 s after the creation, as a finished recording has.
    original[56] = static_cast<std::uint8_t>(1090 & 0xFF);
    // 1090 is 4 x 256 + 66, so two bytes hold it, low byte first; the field's upper two stay as
    // buildRecording wrote them.
    original[57] = static_cast<std::uint8_t>(1090 >> 8);
    {
        // The inner block closes the stream, so the file is complete before the command opens it.
        std::ofstream out(dir.file("one.ifv"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
    }
    const std::string command = std::string(HALVERA_RECMAKER) + " -o " + dir.file("copy.ifv").string() +
                                " --copy-of " + dir.file("one.ifv").string() + " --creation-time 1797379200";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes copy = readFile(dir.file("copy.ifv"));
    ASSERT_EQ(copy.size(), original.size());
    // Starting from the original bytes makes the comparison cover the whole file: a change outside
    // the eight bytes set below fails.
    Bytes expected = original;
    // The distance of 1090 - 1000 = 90 s is kept. Low byte first, the creation time becomes 128,
    // 212, 33, 107 and the end time 218, 212, 33, 107.
    const std::uint32_t creation = 1'797'379'200, end = creation + 90;
    for (int i = 0; i < 4; ++i) {
        expected[52 + i] = static_cast<std::uint8_t>(creation >> (8 * i));
        expected[56 + i] = static_cast<std::uint8_t>(end >> (8 * i));
    }
    EXPECT_EQ(copy, expected);
}

TEST(RecordingMakerCommand, RefusesToCopyWhatIsNoRecording) {
    ScratchDir dir;
    // The unnamed stream is destroyed at the end of this statement, which writes the text out
    // before the command runs.
    std::ofstream(dir.file("text.ifv")) << "no recording here, though long enough to hold a header's first object";
    const std::string command = std::string(HALVERA_RECMAKER) + " -o " + dir.file("copy.ifv").string() +
                                " --copy-of " + dir.file("text.ifv").string() + " --creation-time 5 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    // A refusal must also leave nothing at the output path, so a failed copy cannot be taken for a
    // recording.
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy.ifv")));
}

}  // namespace
}  // namespace halvera::test
