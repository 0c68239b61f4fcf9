// A recording's outline, read without its index tables: it agrees with
// what an open handle says, it is refused where the open refuses the
// header or the first segment, and it reads no table.
#include <gtest/gtest.h>

#include <fstream>

#include "container/custommp4_outline.h"
#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An existing file at the path is replaced whole. The stream closes on return, so the bytes are on
// file before a caller reads them back. An empty vector leaves an empty file, which the Empty case
// below relies on.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stamps are literals held against the outline alone, and nullopt stands for a recording in
// which no segment has video. The size of segments doubles as the expected segment count.
struct OutlineCase {
    const char* name;
    std::vector<recmaker::Segment> segments;
    std::uint32_t creationTime;
    std::optional<std::uint32_t> firstStamp;
    std::optional<std::uint32_t> lastStamp;
};

class OutlineAgrees : public testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineAgrees, WithTheOpenHandle) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.width = 704;
    recording.height = 576;
    recording.creationTime = GetParam().creationTime;
    recording.segments = GetParam().segments;
    recmaker::writeRecording(dir.file("r.ifv"), recording);

    const std::optional<custommp4::RecordingOutline> outline = custommp4::readRecordingOutline(dir.file("r.ifv"));
    ASSERT_TRUE(outline.has_value());
    OpenedFile opened{custommp4_open(dir.file("r.ifv").c_str(), CUSTOMMP4_MODE_READ, 0)};
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(outline->creationTime, GetParam().creationTime);
    EXPECT_EQ(outline->width, 704);
    EXPECT_EQ(outline->height, 576);
    // These three have no literal in the case: the handle's own answer is the expected value, so a
    // change to how the open derives them must be matched in the outline.
    EXPECT_EQ(outline->startTime, custommp4_get_start_time(opened.handle));
    EXPECT_EQ(outline->duration, custommp4_get_duration(opened.handle));
    EXPECT_EQ(outline->videoFrames, custommp4_get_video_frame_count(opened.handle));
    EXPECT_EQ(outline->segmentCount, GetParam().segments.size());
    EXPECT_EQ(outline->firstVideoStamp, GetParam().firstStamp);
    EXPECT_EQ(outline->lastVideoStamp, GetParam().lastStamp);
    EXPECT_FALSE(outline->chainBroken);
}

// Video frames are 40 ms apart, so a last stamp is the start of the last segment with video plus
// 40 for each frame after its first: LateStart gives 5000 + 9 x 40 = 5360, ThreeSegments 800 + 3 x
// 40 = 920. Segments without video are passed over at both ends.
const OutlineCase kOutlines[] = {
    {"OneSegment", {makeSegment(0, 10, 10)}, 1'797'000'000, 0, 360},
    {"LateStart", {makeSegment(5000, 10, 10)}, 1'797'000'000, 5000, 5360},
    {"ThreeSegments", {makeSegment(0, 10, 10), makeSegment(400, 10, 10, 5, 10), makeSegment(800, 4, 4, 5, 20)}, 7,
     0, 920},
    {"FirstSegmentWithoutVideo", {makeSegment(0, 0, 10), makeSegment(400, 3, 3)}, 100, 400, 480},
    {"LastSegmentWithoutVideo", {makeSegment(0, 3, 3), makeSegment(400, 0, 3)}, 100, 0, 80},
    {"NoVideo", {makeSegment(0, 0, 10)}, 100, std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Outline, OutlineAgrees, testing::ValuesIn(kOutlines), CaseName{});

// The damage is done in place on the bytes of a well-formed recording, so each row has a single
// cause for its refusal. The printed text must match in full, line end included.
struct RefusedOutlineCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* printed;
};

class RefusedOutline : public testing::TestWithParam<RefusedOutlineCase> {};

TEST_P(RefusedOutline, PrintsTheOpensLine) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 10, 10)};
    Bytes bytes = recmaker::buildRecording(recording);
    GetParam().damage(bytes);
    writeBytes(dir.file("r.ifv"), bytes);
    // Declared outside the lambda so that the result outlives the capture and can be checked after
    // the printed text.
    std::optional<custommp4::RecordingOutline> outline;
    EXPECT_EQ(printedBy([&] { outline = custommp4::readRecordingOutline(dir.file("r.ifv")); }), GetParam().printed);
    EXPECT_FALSE(outline.has_value());
}

// The offsets count from the start of the file and hold only for the layout that buildRecording
// gives. The last row's line names offset 200, so byte 215 is the sixteenth byte of segment zero's
// object.
const RefusedOutlineCase kRefusedOutlines[] = {
    {"Empty", [](Bytes& b) { b.clear(); }, "ReadFilePropertiesObject failed 1\n"},
    {"FileGuid", [](Bytes& b) { b[3] ^= 1; }, "ReadFilePropertiesObject failed 2\n"},
    {"VideoSize", [](Bytes& b) { b[84] = 57; }, "ReadVideoStreamPropertiesObject failed\n"},
    {"SectGuid", [](Bytes& b) { b[180] ^= 1; }, "ReadAudioStreamPropertiesObject failed\n"},
    {"SegmentZeroGuid", [](Bytes& b) { b[215] ^= 1; }, "ReadmdatSegmentObject1 (offset:200) failed 2\n"},
};

INSTANTIATE_TEST_SUITE_P(Outline, RefusedOutline, testing::ValuesIn(kRefusedOutlines), CaseName{});

TEST(Outline, AMissingFileIsRefused) {
    ScratchDir dir;
    EXPECT_EQ(printedBy([&] { EXPECT_FALSE(custommp4::readRecordingOutline(dir.file("none.ifv"))); }),
              "open file failed\n");
}

// Only the third segment is damaged, so the outline still succeeds with the two before it. The
// last stamp then comes from the second: 400 + 9 x 40 = 760. What is printed on the way is
// captured but not compared.
TEST(Outline, ABrokenChainKeepsTheSegmentsBeforeIt) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 10, 10), makeSegment(400, 10, 10, 5, 10), makeSegment(800, 10, 10, 5, 20)};
    recording.segments[2].wrongIdentifier = true;
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    std::optional<custommp4::RecordingOutline> outline;
    printedBy([&] { outline = custommp4::readRecordingOutline(dir.file("r.ifv")); });
    ASSERT_TRUE(outline.has_value());
    EXPECT_TRUE(outline->chainBroken);
    EXPECT_EQ(outline->segmentCount, 2u);
    EXPECT_EQ(outline->lastVideoStamp, 760u);
}

// The outline needs no index table: one whose records lie beyond the file
// still outlines (the open refuses it), and only its first stamp is missing.
TEST(Outline, ReadsNoIndexTable) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 10, 10)};
    Bytes bytes = recmaker::buildRecording(recording);
    // The stored video count, low byte first, becomes 0x0FFFFFFF. The outline reports it unchecked
    // as videoFrames; the first record is still in the file, but the last one it implies is not,
    // so no last stamp can be given.
    bytes[228] = 0xFF, bytes[229] = 0xFF, bytes[230] = 0xFF, bytes[231] = 0x0F;
    writeBytes(dir.file("r.ifv"), bytes);
    std::optional<custommp4::RecordingOutline> outline;
    EXPECT_EQ(printedBy([&] { outline = custommp4::readRecordingOutline(dir.file("r.ifv")); }), "");
    ASSERT_TRUE(outline.has_value());
    EXPECT_EQ(outline->videoFrames, 0x0FFFFFFFu);
    EXPECT_TRUE(outline->firstVideoStamp.has_value());
    EXPECT_FALSE(outline->lastVideoStamp.has_value());
}

}  // namespace
}  // namespace halvera::test
