// The recording maker's recordings read back through the container's
// reader: several streams make a recording whose picture size changes
// between segments, and segments are laid out from each stream's start.
#include <algorithm>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "tests/tools/tools_fixtures.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::tools::test {
namespace {

struct StoredFrame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t timeStamp = 0;
    bool key = false;
};

// Every video frame of a recording in stored order, read with a buffer that
// holds the longest of them, and the header's picture size.
struct ReadBack {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<StoredFrame> frames;
    std::vector<custommp4::SegmentView> segments;
};

ReadBack readBack(const std::string& path) {
    ReadBack back;
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return back;
    }
    back.width = custommp4_get_width(file);
    back.height = custommp4_get_height(file);
    back.segments = custommp4::segmentViews(file);
    std::vector<std::uint8_t> buffer(4u << 20);
    for (std::uint32_t n = 0; n < custommp4_get_video_frame_count(file); ++n) {
        std::uint32_t stamp = 0, delta = 0;
        std::uint8_t type = 0;
        const std::uint32_t length =
            custommp4_read_video_frame(file, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &stamp, &delta, &type);
        EXPECT_GT(length, 0u) << "frame " << n;
        back.frames.push_back({{buffer.begin(), buffer.begin() + length}, stamp, type == custommp4::kKeyFrameType});
    }
    custommp4_close(file);
    return back;
}

// The picture size the sequence parameter set of frames [first, end) gives.
std::string codedSizeOf(const std::vector<StoredFrame>& frames, std::size_t first, std::size_t end) {
    std::vector<recmaker::AccessUnit> units;
    for (std::size_t i = first; i < end && i < frames.size(); ++i) units.push_back({frames[i].bytes, frames[i].key});
    const auto size = recmaker::codedPictureSize(units);
    return size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "none";
}

// Two streams, 352x288 then 704x576: two segments, one per stream, each
// starting with a key frame whose parameter sets give its own size, on one
// time line with the sound across both; the header keeps the first size.
TEST(Recmaker, StreamsOfTwoSizesMakeARecordingWhoseSizeChanges) {
    const ReadBack back = readBack(kFixtures + "/size-change.ifv");
    EXPECT_EQ(back.width, 352);
    EXPECT_EQ(back.height, 288);
    ASSERT_EQ(back.segments.size(), 2u);
    ASSERT_EQ(back.frames.size(), 100u);
    EXPECT_EQ(back.segments[0].videoCount, 50u);
    EXPECT_EQ(back.segments[1].videoCount, 50u);
    EXPECT_TRUE(back.frames[0].key);
    EXPECT_TRUE(back.frames[50].key);
    EXPECT_EQ(codedSizeOf(back.frames, 0, 50), "352x288");
    EXPECT_EQ(codedSizeOf(back.frames, 50, 100), "704x576");
    EXPECT_EQ(back.frames[49].timeStamp, 1960u);
    EXPECT_EQ(back.frames[50].timeStamp, 2000u);
    EXPECT_EQ(back.segments[0].endTime, 2000u);
    EXPECT_EQ(back.segments[1].startTime, 2000u);
    EXPECT_GT(back.segments[0].audioCount, 0u);
    EXPECT_GT(back.segments[1].audioCount, 0u);
}

struct LayoutCase {
    const char* name;
    std::size_t frames;
    std::vector<std::uint32_t> breaks;
    std::uint32_t framesPerSegment;
    std::vector<std::uint32_t> segmentFrames;
};

class SegmentLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SegmentLayout, SegmentsBeginAtEachBreakAndCountFromIt) {
    const LayoutCase& c = GetParam();
    recmaker::RecordingPlan plan;
    plan.segmentBreaks = c.breaks;
    plan.framesPerSegment = c.framesPerSegment;
    const std::vector<recmaker::AccessUnit> units(c.frames, recmaker::AccessUnit{{0, 0, 1, 0x09, 0xF0}, false});
    const recmaker::Recording recording = recmaker::planRecording(plan, units, {});
    std::vector<std::uint32_t> counts;
    for (const recmaker::Segment& segment : recording.segments) counts.push_back(static_cast<std::uint32_t>(segment.video.size()));
    EXPECT_EQ(counts, c.segmentFrames);
    for (std::size_t s = 1; s < recording.segments.size(); ++s)
        EXPECT_EQ(recording.segments[s].startTime, recording.segments[s - 1].endTime) << "segment " << s;
}

INSTANTIATE_TEST_SUITE_P(
    Recmaker, SegmentLayout,
    testing::Values(LayoutCase{"OneSegmentPerStream", 100, {50}, 0, {50, 50}},
                    LayoutCase{"SegmentFramesCountFromEachStream", 100, {50}, 20, {20, 20, 10, 20, 20, 10}},
                    LayoutCase{"BreakOnASegmentBoundary", 100, {40}, 20, {20, 20, 20, 20, 20}},
                    LayoutCase{"BreaksAtTheStartOrPastTheEndChangeNothing", 10, {0, 10, 25}, 0, {10}},
                    LayoutCase{"ThreeStreams", 30, {20, 10}, 0, {10, 10, 10}}),
    CaseName());

}  // namespace
}  // namespace halvera::tools::test
