// The lengths of the video frames from the index, the bound on the frames
// any reader accepts, and that asking for the lengths changes no frame read.
#include <gtest/gtest.h>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

constexpr std::uint32_t kBound = CUSTOMMP4_MAX_FRAME_LENGTH;

// A frame of `length` bytes whose payload is not written: its index record
// points at `position`, a place in the file the test makes sparse.
recmaker::VideoFrame unwrittenFrame(std::uint32_t length, std::uint32_t timeStamp, std::uint32_t position) {
    recmaker::VideoFrame frame;
    frame.payload.assign(length, 0);
    frame.timeStamp = timeStamp;
    frame.frameType = 1;
    frame.storedPosition = position;
    return frame;
}

constexpr std::uint32_t kSparsePosition = 1u << 20;

struct LengthsCase {
    const char* name;
    std::vector<std::vector<std::uint32_t>> segments;  // frame lengths per segment
    CustomMp4VideoFrameLengths expected;
};

class FrameLengths : public testing::TestWithParam<LengthsCase> {};

TEST_P(FrameLengths, ComeFromTheIndexOfEverySegment) {
    ScratchDir dir;
    recmaker::Recording recording;
    std::uint32_t time = 0;
    for (const auto& lengths : GetParam().segments) {
        recmaker::Segment segment;
        segment.startTime = time;
        for (std::uint32_t length : lengths) {
            segment.video.push_back(unwrittenFrame(length, time, kSparsePosition));
            time += 40;
        }
        segment.endTime = time;
        recording.segments.push_back(segment);
    }
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    std::filesystem::resize_file(dir.file("r.ifv"), kSparsePosition + std::uintmax_t{kBound} + 2);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);

    CustomMp4VideoFrameLengths lengths{1, 1, 1};
    EXPECT_EQ(custommp4_get_video_frame_lengths(opened.handle, &lengths), 1);
    EXPECT_EQ(lengths.longest, GetParam().expected.longest);
    EXPECT_EQ(lengths.longest_within_bound, GetParam().expected.longest_within_bound);
    EXPECT_EQ(lengths.over_bound, GetParam().expected.over_bound);
}

const LengthsCase kLengths[] = {
    {"NoVideo", {{}}, {0, 0, 0}},
    {"SmallFrames", {{100, 2000, 300}}, {2000, 2000, 0}},
    {"AnHdKeyFrameBeyond64KiB", {{40'000, 300'000, 20'000}}, {300'000, 300'000, 0}},
    {"TheLongestInALaterSegment", {{1000, 2000}, {}, {500, 4'000'000}}, {4'000'000, 4'000'000, 0}},
    {"ExactlyTheBound", {{100, kBound}}, {kBound, kBound, 0}},
    {"OverTheBound", {{100, kBound + 1, 300}, {kBound + 1, 70'000}}, {kBound + 1, 70'000, 2}},
};

INSTANTIATE_TEST_SUITE_P(Container, FrameLengths, testing::ValuesIn(kLengths), CaseName{});

TEST(FrameLengthsEdges, AnUnreadableTableGivesZeroAndZeroedLengths) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 10, 10), makeSegment(400, 10, 10, 5, 10)};
    recording.segments[1].storedVideoCount = 0x10000000;  // records beyond the end of the file
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    CustomMp4VideoFrameLengths lengths{1, 1, 1};
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(custommp4_get_video_frame_lengths(opened.handle, &lengths), 0); }), "");
    EXPECT_EQ(lengths.longest, 0u);
    EXPECT_EQ(lengths.longest_within_bound, 0u);
    EXPECT_EQ(lengths.over_bound, 0u);
}

TEST(FrameLengthsEdges, AreWorkedOutOnceAndKept) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 10, 0)};
    recording.segments[0].video[4].payload.assign(90'000, 7);
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    CustomMp4VideoFrameLengths first{};
    ASSERT_EQ(custommp4_get_video_frame_lengths(opened.handle, &first), 1);
    // With the index gone from the file, only a kept answer can still be given.
    std::filesystem::resize_file(dir.file("r.ifv"), 200);
    CustomMp4VideoFrameLengths again{};
    EXPECT_EQ(custommp4_get_video_frame_lengths(opened.handle, &again), 1);
    EXPECT_EQ(again.longest, 90'000u);
    EXPECT_EQ(again.longest_within_bound, 90'000u);
}

// Every video and audio frame read, as the reads give them.
struct Reads {
    std::vector<VideoRead> video;
    std::vector<AudioRead> audio;
};

// Reads every frame of both streams in turns; before frame `askAt` of the
// video it asks for the lengths (never when `askAt` is past the frames).
Reads readAll(CustomMp4File* file, std::uint32_t askAt, std::uint32_t capacity) {
    Reads reads;
    for (std::uint32_t n = 0;; ++n) {
        if (n == askAt) {
            CustomMp4VideoFrameLengths lengths{};
            EXPECT_EQ(custommp4_get_video_frame_lengths(file, &lengths), 1);
        }
        VideoRead video = readVideo(file, capacity);
        AudioRead audio = readAudio(file);
        if (video.result == 0 && audio.result == 0 && video.timeStamp == 0xDEADBEEF) break;
        reads.video.push_back(std::move(video));
        reads.audio.push_back(std::move(audio));
    }
    return reads;
}

void expectSame(const Reads& asked, const Reads& plain) {
    ASSERT_EQ(asked.video.size(), plain.video.size());
    for (std::size_t i = 0; i < plain.video.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked.video[i].result, plain.video[i].result);
        EXPECT_EQ(asked.video[i].timeStamp, plain.video[i].timeStamp);
        EXPECT_EQ(asked.video[i].delta, plain.video[i].delta);
        EXPECT_EQ(asked.video[i].frameType, plain.video[i].frameType);
        EXPECT_EQ(asked.video[i].bytes, plain.video[i].bytes);
        EXPECT_EQ(asked.audio[i].result, plain.audio[i].result);
        EXPECT_EQ(asked.audio[i].timeStamp, plain.audio[i].timeStamp);
        EXPECT_EQ(asked.audio[i].delta, plain.audio[i].delta);
        EXPECT_EQ(asked.audio[i].bytes, plain.audio[i].bytes);
    }
}

TEST(FrameLengthsEdges, AskingChangesNoFrameRead) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 6, 8), makeSegment(320, 0, 4, 5, 6), makeSegment(480, 7, 5, 5, 6)};
    recording.segments[2].video[2].payload.assign(120'000, 9);
    recmaker::writeRecording(dir.file("r.ifv"), recording);

    OpenedFile plainFile;
    plainFile.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(plainFile.handle, nullptr);
    CustomMp4VideoFrameLengths lengths{};
    {
        OpenedFile probe;
        probe.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
        ASSERT_EQ(custommp4_get_video_frame_lengths(probe.handle, &lengths), 1);
    }
    const Reads plain = readAll(plainFile.handle, UINT32_MAX, lengths.longest_within_bound);
    ASSERT_EQ(plain.video.size(), 17u) << "as many turns as audio frames";
    EXPECT_EQ(plain.video[8].result, 120'000u) << "the buffer sized from the lengths holds the longest frame";

    // At the start, within a segment, at the last frame of a segment (whose
    // delta loads the next segment's table) and after it.
    for (std::uint32_t askAt : {0u, 3u, 5u, 6u, 12u, 15u}) {
        SCOPED_TRACE(askAt);
        OpenedFile asked;
        asked.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
        ASSERT_NE(asked.handle, nullptr);
        expectSame(readAll(asked.handle, askAt, lengths.longest_within_bound), plain);
    }
}

// A frame over the bound is passed over even by a buffer that could hold it;
// one of exactly the bound is read.
TEST(FrameBound, AFrameOverTheBoundIsPassedOverWhateverTheCapacity) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 4, 0)};
    recording.segments[0].video[1] = unwrittenFrame(kBound + 1, 40, kSparsePosition);
    recording.segments[0].video[2] = unwrittenFrame(kBound, 80, kSparsePosition);
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    std::filesystem::resize_file(dir.file("r.ifv"), kSparsePosition + std::uintmax_t{kBound} + 2);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    const std::uint32_t capacity = kBound + 2;
    EXPECT_EQ(readVideo(opened.handle, capacity).timeStamp, 0u);
    const VideoRead over = readVideo(opened.handle, capacity);
    EXPECT_EQ(over.result, 0u);
    EXPECT_EQ(over.timeStamp, 40u);
    const VideoRead at = readVideo(opened.handle, capacity);
    EXPECT_EQ(at.result, kBound);
    EXPECT_EQ(at.timeStamp, 80u);
    EXPECT_EQ(readVideo(opened.handle, capacity).timeStamp, 120u);
}

}  // namespace
}  // namespace halvera::test
