// The recording maker's recordings read back through the container's
// reader: streams at a camera's rate have key frames of a camera's size,
// several streams make a recording whose picture size changes between
// segments, segments are laid out from each stream's start, and frames
// padded to chosen lengths are stored at exactly those lengths and decode
// to the same pictures; a repeated stream follows on at its rate.
#include <algorithm>
#include <numeric>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "platform/h264dec/nal_units.h"
#include "tests/tools/tools_fixtures.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::tools::test {
namespace {

constexpr auto kFillerData = static_cast<h264dec::NalUnitType>(12);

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

struct CameraCase {
    const char* name;
    const char* recording;
    std::uint16_t width;
    std::uint16_t height;
    std::size_t frames;
    std::size_t keyFrames;
    std::size_t smallestKeyBytes;  // what cameras write at this size and rate
    std::size_t largestKeyBytes;   // the 0.4 s of rate the encoder may hold
    double bitsPerSecond;
};

class CameraRateRecording : public testing::TestWithParam<CameraCase> {};

// The key frames are as large as a camera's, every other frame smaller, the
// whole at the asked rate, and the header takes its size from the stream.
TEST_P(CameraRateRecording, HasKeyFramesOfACamerasSizeAtItsRate) {
    const CameraCase& c = GetParam();
    const ReadBack back = readBack(kFixtures + "/" + c.recording);
    ASSERT_EQ(back.frames.size(), c.frames);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(codedSizeOf(back.frames, 0, 1), std::to_string(c.width) + "x" + std::to_string(c.height));

    std::size_t keys = 0, smallestKey = SIZE_MAX, largestOther = 0, total = 0;
    for (const StoredFrame& frame : back.frames) {
        total += frame.bytes.size();
        if (!frame.key) {
            largestOther = std::max(largestOther, frame.bytes.size());
            continue;
        }
        ++keys;
        smallestKey = std::min(smallestKey, frame.bytes.size());
        EXPECT_GE(frame.bytes.size(), c.smallestKeyBytes) << "key frame at " << frame.timeStamp << " ms";
        EXPECT_LE(frame.bytes.size(), c.largestKeyBytes) << "key frame at " << frame.timeStamp << " ms";
    }
    EXPECT_EQ(keys, c.keyFrames);
    EXPECT_LT(largestOther, smallestKey);
    const double seconds = double(back.frames.size()) / 25.0;
    EXPECT_NEAR(double(total) * 8 / seconds, c.bitsPerSecond, c.bitsPerSecond * 0.25);
}

INSTANTIATE_TEST_SUITE_P(Recmaker, CameraRateRecording,
                         testing::Values(CameraCase{"Hd6Mbits", "hd.ifv", 1920, 1080, 30, 2, 150000, 300000, 6e6},
                                         CameraCase{"Uhd12Mbits", "uhd.ifv", 3840, 2160, 15, 1, 250000, 600000, 12e6}),
                         CaseName());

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

// Lengths around 64 KiB and a camera's key frame, and the shortest
// paddings: a few zero bytes and the shortest filler data unit.
TEST(Recmaker, FramesPaddedToChosenLengthsAreStoredAtThemAndDecodeAlike) {
    const auto units = patternUnits();
    struct Padded {
        std::uint32_t frame;
        std::size_t length;
        bool filler;  // ends in a filler data NAL unit
    };
    const std::vector<Padded> table{
        {1, 65535, true},  {2, 65536, true}, {3, 65537, true}, {4, 300000, true}, {50, 300000, true},
        {5, units[5].bytes.size() + 3, false}, {6, units[6].bytes.size() + 5, true},
    };
    ScratchDir dir;
    const auto padded = dir.file("padded.ifv"), plain = dir.file("plain.ifv");
    std::string options;
    for (const Padded& p : table) options += " --frame-bytes " + std::to_string(p.frame) + ":" + std::to_string(p.length);
    const std::string maker = std::string(HALVERA_RECMAKER) + " --h264 " + quote(kPatternStream);
    ASSERT_EQ(run(maker + " -o " + quote(padded.string()) + options).status, 0);
    ASSERT_EQ(run(maker + " -o " + quote(plain.string())).status, 0);

    const ReadBack back = readBack(padded.string());
    ASSERT_EQ(back.frames.size(), units.size());
    for (std::uint32_t n = 0; n < units.size(); ++n) {
        const auto entry = std::find_if(table.begin(), table.end(), [n](const Padded& p) { return p.frame == n; });
        const std::vector<std::uint8_t>& stored = back.frames[n].bytes;
        if (entry == table.end()) {
            EXPECT_EQ(stored, units[n].bytes) << "frame " << n;
            continue;
        }
        EXPECT_EQ(stored.size(), entry->length) << "frame " << n;
        EXPECT_TRUE(std::equal(units[n].bytes.begin(), units[n].bytes.end(), stored.begin())) << "frame " << n;
        const auto nals = h264dec::findNalUnits(stored);
        ASSERT_FALSE(nals.empty());
        EXPECT_EQ(h264dec::nalUnitType(stored, nals.back()) == kFillerData, entry->filler)
            << "frame " << n;
    }
    const auto paddedPictures = projectPictures(padded.string());
    EXPECT_EQ(paddedPictures.size(), units.size());
    EXPECT_TRUE(paddedPictures == projectPictures(plain.string()));
}

TEST(Recmaker, AFrameLongerThanItsChosenLengthIsRefused) {
    ScratchDir dir;
    const auto output = dir.file("short.ifv");
    const Ran ran = run(std::string(HALVERA_RECMAKER) + " --h264 " + quote(kPatternStream) + " -o " +
                        quote(output.string()) + " --frame-bytes 0:100");
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("--frame-bytes 0: the unit is"), std::string::npos) << ran.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace halvera::tools::test

namespace halvera::tools::test {
namespace {

// --repeat: the stream's units and the sound's frames over and over, on one
// time line at the stream's rate.
TEST(Recmaker, ARepeatedStreamFollowsOnAtItsRate) {
    const auto units = patternUnits();
    ScratchDir dir;
    const auto output = dir.file("repeated.ifv");
    const Ran ran = run(std::string(HALVERA_RECMAKER) + " --h264 " + quote(kPatternStream) + " --pcm " +
                        quote(kFixtures + "/tone.pcm") + " --segment-frames 50 --repeat 3 -o " + quote(output.string()));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const ReadBack back = readBack(output.string());
    ASSERT_EQ(back.frames.size(), 3 * units.size());
    for (std::size_t n = 0; n < back.frames.size(); ++n) {
        EXPECT_EQ(back.frames[n].bytes, units[n % units.size()].bytes) << "frame " << n;
        EXPECT_EQ(back.frames[n].timeStamp, 40 * n) << "frame " << n;
    }
    EXPECT_EQ(projectSound(output.string()).size(), 3 * projectSound(kToneRecording).size());
}

}  // namespace
}  // namespace halvera::tools::test
