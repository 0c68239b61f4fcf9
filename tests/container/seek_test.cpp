// Seeking to a time stamp: the key frame it lands on, the audio frame that
// follows, and the seeks that change nothing.
#include <gtest/gtest.h>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

// Segment 0: 0..4000 ms, key frames at 0 and 2000. Segment 1: 4000..8000 ms,
// key frames every second from 4000, audio frames exactly on the video times.
recmaker::Recording seekable() {
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 100, 100, 50), makeSegment(4000, 100, 100, 25, 100)};
    for (std::size_t i = 0; i < recording.segments[1].audio.size(); ++i)
        recording.segments[1].audio[i].timeStamp = 4000 + 40 * static_cast<std::uint32_t>(i);
    return recording;
}

struct SeekCase {
    const char* name;
    std::uint32_t target;
    int result;
    std::uint32_t videoTimeStamp;  // of the next video frame read
    std::uint32_t audioTimeStamp;  // of the next audio frame read
};

class Seek : public testing::TestWithParam<SeekCase> {};

TEST_P(Seek, LandsOnTheKeyFrameAtMostTheLeadBeforeTheTarget) {
    ScratchDir dir;
    recmaker::writeRecording(dir.file("r.ifv"), seekable());
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    // Read into the recording first, so that a seek that changes nothing shows.
    for (int i = 0; i < 30; ++i) readVideo(opened.handle);
    for (int i = 0; i < 10; ++i) readAudio(opened.handle);

    int result = 99;
    EXPECT_EQ(printedBy([&] { result = custommp4_seek_to_time_stamp(opened.handle, GetParam().target); }), "");
    EXPECT_EQ(result, GetParam().result);
    const VideoRead video = readVideo(opened.handle);
    EXPECT_EQ(video.timeStamp, GetParam().videoTimeStamp);
    if (GetParam().result == 1) {
        EXPECT_EQ(video.frameType, 5);
    }
    EXPECT_EQ(readAudio(opened.handle).timeStamp, GetParam().audioTimeStamp);
}

const SeekCase kSeeks[] = {
    {"ToZero", 0, 1, 0, 20},
    {"LeadOf1600TakesThatKeyFrame", 3600, 1, 2000, 2020},
    {"LeadOf1601MovesOnToTheNextSegment", 3601, 1, 4000, 4040},
    {"SegmentsEndingBeforeTheTargetArePassedOver", 4500, 1, 4000, 4040},
    {"LeadOf1600InALaterSegment", 5600, 1, 4000, 4040},
    {"LeadOf1601InALaterSegment", 5601, 1, 5000, 5040},
    {"AtTheLastEndTime", 8000, 1, 7000, 7040},
    {"PastTheEndChangesNothing", 8001, 0, 1200, 420},
    {"FarPastTheEnd", 0xFFFFFFFF, 0, 1200, 420},
};

INSTANTIATE_TEST_SUITE_P(Container, Seek, testing::ValuesIn(kSeeks),
                         CaseName{});

TEST(SeekThenRead, FramesFollowTheKeyFrameInStoredOrder) {
    ScratchDir dir;
    recmaker::writeRecording(dir.file("r.ifv"), seekable());
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    ASSERT_EQ(custommp4_seek_to_time_stamp(opened.handle, 3000), 1);
    std::uint32_t expected = 2000;
    std::uint32_t count = 0;
    for (VideoRead read = readVideo(opened.handle); read.result != 0; read = readVideo(opened.handle)) {
        ASSERT_EQ(read.timeStamp, expected);
        expected += 40;
        ++count;
    }
    EXPECT_EQ(count, 150u) << "from 2000 ms to the end of segment 1";
    ASSERT_EQ(custommp4_seek_to_time_stamp(opened.handle, 0), 1);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 0u) << "a seek back brings the first frames again";
}

TEST(SeekThenRead, ASegmentWhoseTablesCannotBeLoadedFailsTheSeek) {
    ScratchDir dir;
    recmaker::Recording recording = seekable();
    recording.segments[1].storedVideoCount = 0x10000000;  // records beyond the end of the file
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    int result = 0;
    EXPECT_EQ(printedBy([&] { result = custommp4_seek_to_time_stamp(opened.handle, 5000); }),
              "read video index table failed:read\n"
              "custommp4_seek_to_time_stamp:ReadmdatIndexTable error\n");
    EXPECT_EQ(result, -1);
    // Segment 0 still seeks and reads.
    EXPECT_EQ(custommp4_seek_to_time_stamp(opened.handle, 100), 1);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 0u);
}

}  // namespace
}  // namespace halvera::test
