// Frame reads: payloads, time stamps, deltas and frame types in stored
// order across segments, and what a read does at the edges.
#include <gtest/gtest.h>

#include "container/custommp4_file.h"
#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

// What one read must give back. Both streams share it; for audio the frame type is stored as 0 and
// not compared.
struct Expected {
    std::vector<std::uint8_t> payload;
    std::uint32_t timeStamp;
    std::uint32_t delta;
    std::uint8_t frameType;
};

// Every video frame of the recording with the delta a reader must give.
std::vector<Expected> expectedVideo(const recmaker::Recording& recording) {
    // Two passes: the frames of all segments first go into one list with delta 0, because a
    // frame's delta can depend on a frame in a later segment.
    std::vector<Expected> frames;
    for (const auto& segment : recording.segments)
        for (const auto& frame : segment.video) frames.push_back({frame.payload, frame.timeStamp, 0, frame.frameType});
    // The delta is the gap to the next frame wherever it is stored, and the last frame gets a
    // fixed 40. The subtraction is unsigned, so a step back wraps: in BackwardsTimeStamps the
    // frame at 120 is followed by one at 10, which gives 4294967186.
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].delta = i + 1 < frames.size() ? frames[i + 1].timeStamp - frames[i].timeStamp : 40;
    return frames;
}

// Works like expectedVideo, but over the audio frames, and the last one gets a delta of 30 instead
// of 40.
std::vector<Expected> expectedAudio(const recmaker::Recording& recording) {
    std::vector<Expected> frames;
    for (const auto& segment : recording.segments)
        for (const auto& frame : segment.audio) frames.push_back({frame.payload, frame.timeStamp, 0, 0});
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].delta = i + 1 < frames.size() ? frames[i + 1].timeStamp - frames[i].timeStamp : 30;
    return frames;
}

// The recording is made by a function, so each one is built inside the running test and not with
// the table.
struct LayoutCase {
    const char* name;
    std::function<recmaker::Recording()> make;
};

class FrameRead : public testing::TestWithParam<LayoutCase> {};

// Drains all the video before the first audio read, so it also shows that the two streams keep
// separate places in the file.
TEST_P(FrameRead, GivesEveryFrameInStoredOrderThenNothing) {
    ScratchDir dir;
    const recmaker::Recording recording = GetParam().make();
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    // The container starts after the leading bytes, so their number is the offset the open needs.
    const std::int32_t base = static_cast<std::int32_t>(recording.leadingBytes);
    // A well-formed recording must open without printing anything.
    EXPECT_EQ(printedBy([&] { opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, base); }), "");
    ASSERT_NE(opened.handle, nullptr);

    // The expectation comes from the recording in memory, so a mistake in reading the file cannot
    // creep into it.
    const auto video = expectedVideo(recording);
    EXPECT_EQ(custommp4_get_video_frame_count(opened.handle), video.size());
    for (std::size_t i = 0; i < video.size(); ++i) {
        EXPECT_EQ(custommp4_video_frame_left(opened.handle), 1) << "video frame " << i;
        const VideoRead read = readVideo(opened.handle);
        // Stops the test at the first wrong length, since the comparisons after it would only
        // repeat the same failure.
        ASSERT_EQ(read.result, video[i].payload.size()) << "video frame " << i;
        EXPECT_EQ(read.bytes, video[i].payload) << "video frame " << i;
        EXPECT_EQ(read.timeStamp, video[i].timeStamp) << "video frame " << i;
        EXPECT_EQ(read.delta, video[i].delta) << "video frame " << i;
        EXPECT_EQ(read.frameType, video[i].frameType) << "video frame " << i;
    }
    const auto audio = expectedAudio(recording);
    // With NoFramesAtAll both lists are empty, no loop body runs, and only this answer, the frame
    // count of 0 and the checks at the end count.
    EXPECT_EQ(custommp4_has_audio(opened.handle), audio.empty() ? 0 : 1);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        EXPECT_EQ(custommp4_audio_frame_left(opened.handle), 1) << "audio frame " << i;
        const AudioRead read = readAudio(opened.handle);
        ASSERT_EQ(read.result, 168u) << "audio frame " << i;
        EXPECT_EQ(read.bytes, audio[i].payload) << "audio frame " << i;
        EXPECT_EQ(read.timeStamp, audio[i].timeStamp) << "audio frame " << i;
        EXPECT_EQ(read.delta, audio[i].delta) << "audio frame " << i;
    }
    // Asked three times because the end must hold: a read past it may neither fail differently nor
    // start over.
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(custommp4_video_frame_left(opened.handle), 0) << "the end";
        EXPECT_EQ(custommp4_audio_frame_left(opened.handle), 0) << "the end";
        const VideoRead video_end = readVideo(opened.handle);
        EXPECT_EQ(video_end.result, 0u);
        EXPECT_EQ(video_end.timeStamp, 0xDEADBEEF) << "nothing is written after the last frame";
        EXPECT_EQ(readAudio(opened.handle).result, 0u);
    }
}

// Sets the segments alone; a case that needs other capacities or leading bytes changes the
// returned recording.
recmaker::Recording withSegments(std::vector<recmaker::Segment> segments) {
    recmaker::Recording recording;
    recording.segments = std::move(segments);
    return recording;
}

const LayoutCase kLayouts[] = {
    {"OneSegment", [] { return withSegments({makeSegment(0, 12, 12)}); }},
    {"ThreeSegments",
     [] { return withSegments({makeSegment(0, 8, 8), makeSegment(320, 8, 8, 5, 8), makeSegment(640, 8, 8, 5, 16)}); }},
    {"SegmentsWithoutVideoOrAudio",
     [] {
         // The gaps span whole segments: video goes from 120 to 480, a delta of 360 across two
         // segments without video, and audio from 280 to 480, a delta of 200.
         return withSegments({makeSegment(0, 4, 0), makeSegment(160, 0, 4, 5, 4), makeSegment(320, 0, 0, 5, 8),
                              makeSegment(480, 4, 4, 5, 12)});
     }},
    {"CapacityLargerThanCount",
     [] {
         // Each segment holds 6 frames of each kind but has room for more. The spare entries must
         // not turn up as frames.
         auto recording = withSegments({makeSegment(0, 6, 6), makeSegment(240, 6, 6, 5, 6)});
         recording.segments[0].videoCapacity = 3000;
         recording.segments[0].audioCapacity = 17;
         recording.segments[1].videoCapacity = 7;
         return recording;
     }},
    {"ContainerAfterOtherBytes",
     [] {
         auto recording = withSegments({makeSegment(0, 5, 5), makeSegment(200, 5, 5, 5, 5)});
         recording.leadingBytes = 1000;
         return recording;
     }},
    {"BackwardsTimeStamps",
     [] {
         auto recording = withSegments({makeSegment(0, 4, 4), makeSegment(160, 4, 4, 5, 4)});
         recording.segments[1].video[0].timeStamp = 10;  // deltas wrap as 32-bit differences
         return recording;
     }},
    {"NoFramesAtAll", [] { return withSegments({makeSegment(0, 0, 0)}); }},
};

INSTANTIATE_TEST_SUITE_P(Container, FrameRead, testing::ValuesIn(kLayouts),
                         CaseName{});

// The duration of 400 comes from ten audio frames 40 ms apart, and a video read that finds nothing
// must not stop the audio.
TEST(FrameReadEdges, ARecordingWithoutVideoHasADurationButNoVideoFrames) {
    ScratchDir dir;
    recmaker::Recording recording = withSegments({makeSegment(0, 0, 10)});
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_get_video_frame_count(opened.handle), 0u);
    EXPECT_EQ(custommp4_get_duration(opened.handle), 400u);
    EXPECT_EQ(readVideo(opened.handle).result, 0u);
    EXPECT_EQ(readAudio(opened.handle).result, 168u);
}

// A read gives 0 both for a frame passed over and at the end, so only the frame-left calls tell
// the two apart.
TEST(FrameReadEdges, AFramePassedOverIsNotTheEnd) {
    const ScratchDir dir;
    const recmaker::Recording recording = withSegments({makeSegment(0, 3, 3)});
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    const custommp4::OwnedFile file = custommp4::openForReading(dir.file("r.ifv").string());
    ASSERT_NE(file, nullptr);
    const std::size_t last = recording.segments[0].video.back().payload.size();
    // Keeps the short buffer below from having a capacity of 0.
    ASSERT_GT(last, 1u);
    EXPECT_GT(readVideo(file.get()).result, 0u);
    EXPECT_GT(readVideo(file.get()).result, 0u);
    // The last frame, read into a buffer too short for it, reads as 0 and
    // is passed over; before the read a frame was left, after it none is.
    EXPECT_EQ(custommp4_video_frame_left(file.get()), 1);
    EXPECT_EQ(readVideo(file.get(), static_cast<std::uint32_t>(last - 1)).result, 0u);
    EXPECT_EQ(custommp4_video_frame_left(file.get()), 0);
    EXPECT_EQ(custommp4_video_frame_left(nullptr), 0);
    EXPECT_EQ(custommp4_audio_frame_left(nullptr), 0);
}

TEST(FrameReadEdges, TheLastFrameOfASegmentLeavesTheNextSegmentsTableLoaded) {
    ScratchDir dir;
    // Segment 1 has no video: the delta of frame 3 comes from segment 2.
    recmaker::Recording recording =
        withSegments({makeSegment(0, 4, 4), makeSegment(160, 0, 4, 5, 4), makeSegment(1000, 4, 4, 5, 8)});
    // The same bytes as the file, kept in memory to find where segment 2 starts for the patch.
    const auto bytes = recmaker::buildRecording(recording);
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    // Leaves frame 3, the last of segment 0, as the next one to read.
    for (int i = 0; i < 3; ++i) readVideo(opened.handle);
    const VideoRead last = readVideo(opened.handle);
    EXPECT_EQ(last.timeStamp, 120u);
    EXPECT_EQ(last.delta, 1000u - 120u);
    // Change segment 2's first time stamp on disk: a reader that loaded the
    // table for the delta keeps it and does not read it again.
    patchFile(dir.file("r.ifv"), segmentStart(bytes, 2) + 48 + 16, {0x0F, 0x27, 0, 0});
    // The patched bytes are 9999 in little-endian order, which is what a table read again would
    // give here.
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 1000u);
}

// The expected result is for the 300-byte video frame; the audio result is worked out in the test.
struct CapacityCase {
    const char* name;
    std::uint32_t capacity;
    std::uint32_t expected;
};

class FrameCapacity : public testing::TestWithParam<CapacityCase> {};

// A frame longer than the buffer is passed over, never cut; the reads go on.
TEST_P(FrameCapacity, NeverWritesPastTheBuffer) {
    ScratchDir dir;
    recmaker::Recording recording = withSegments({makeSegment(0, 3, 3)});
    // The fill differs from the guard value 0x5A used below, so a byte written too far shows.
    recording.segments[0].video[0].payload.assign(300, 0xAB);
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);

    // The 16 guard bytes lie beyond the capacity told to the reader. They also keep the buffer
    // from being empty when the capacity is 0.
    std::vector<std::uint8_t> buffer(GetParam().capacity + 16, 0x5A);
    std::uint32_t timeStamp = 0, delta = 0;
    std::uint8_t type = 0;
    EXPECT_EQ(custommp4_read_video_frame(opened.handle, buffer.data(), GetParam().capacity, &timeStamp, &delta, &type),
              GetParam().expected);
    for (std::size_t i = GetParam().capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << i;
    EXPECT_EQ(timeStamp, 0u);
    // This read uses the helper's default capacity of 65536, so it succeeds whatever the case's
    // own capacity was.
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 40u) << "the next read gives the next frame";

    std::vector<std::uint8_t> audio(GetParam().capacity + 16, 0x5A);
    // An audio frame is 168 bytes long and follows the same rule: whole if it fits, otherwise 0.
    const std::uint32_t audioExpected = GetParam().capacity >= 168 ? 168 : 0;
    EXPECT_EQ(custommp4_read_audio_frame(opened.handle, audio.data(), GetParam().capacity, &timeStamp, &delta),
              audioExpected);
    for (std::size_t i = GetParam().capacity; i < audio.size(); ++i) ASSERT_EQ(audio[i], 0x5A) << i;
}

// 300 and 299 sit on either side of the frame's length. A capacity of 172 is too short for the
// video frame yet enough for an audio frame, so that case expects 0 for one and 168 for the other.
const CapacityCase kCapacities[] = {
    {"Exact", 300, 300},
    {"Larger", 65536, 300},
    {"OneShort", 299, 0},
    {"Zero", 0, 0},
    {"AudioBuffer", 172, 0},
};

INSTANTIATE_TEST_SUITE_P(Container, FrameCapacity, testing::ValuesIn(kCapacities),
                         CaseName{});

}  // namespace
}  // namespace halvera::test
