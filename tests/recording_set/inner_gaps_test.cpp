// The gaps inside a recording, read from its whole index when asked for.
#include <gtest/gtest.h>

#include "recording_set/inner_gaps.h"
#include "tests/support/scratch_dir.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::test {
namespace {
using namespace halvera::recording_set;

// 100 pictures at 25 frames/s in segments of 30, with the plan's gap.
void writeRecording(const std::filesystem::path& path, std::uint32_t gapAt, std::uint32_t gapMs) {
    std::vector<recmaker::AccessUnit> video(100, recmaker::AccessUnit{{0, 0, 1, 0x65}, true});
    recmaker::RecordingPlan plan;
    // Pictures are 40 ms apart, so a gap at 2000 falls at picture 50, inside the second run of 30,
    // while one at 1200 falls at picture 30, where a new segment is due anyway. The tests use both
    // places.
    plan.framesPerSegment = 30;
    plan.gapAtMs = gapAt;
    plan.gapMs = gapMs;
    recmaker::writeRecording(path, recmaker::planRecording(plan, video, {}));
}

TEST(InnerGaps, AreWhereTheStampsJump) {
    ScratchDir dir;
    writeRecording(dir.file("gap.ifv"), 2000, 60'000);
    const auto gaps = readInnerGaps(dir.file("gap.ifv"));
    ASSERT_TRUE(gaps.has_value());
    ASSERT_EQ(gaps->size(), 1u);
    // Both ends are picture stamps: picture 49 is at 49 * 40 = 1960, and picture 50 moves from
    // 2000 to 62000.
    EXPECT_EQ((*gaps)[0].lastBefore, 1960u);
    EXPECT_EQ((*gaps)[0].firstAfter, 62'000u);
}

TEST(InnerGaps, ASecondIsAGapAndLessIsNot) {
    ScratchDir dir;
    writeRecording(dir.file("second.ifv"), 1200, 960);  // stamps 1160 then 2160
    // Here the stamps are 1160 and 2159, a step of 999 ms. The limit applies to the distance
    // between stamps, not to the 959 ms that were added.
    writeRecording(dir.file("less.ifv"), 1200, 959);
    EXPECT_EQ(readInnerGaps(dir.file("second.ifv"))->size(), 1u);
    EXPECT_TRUE(readInnerGaps(dir.file("less.ifv"))->empty());
}

TEST(InnerGaps, NoneWithoutARecording) {
    ScratchDir dir;
    // No value means that the recording could not be read, whereas a recording without gaps gives
    // an empty list. Callers can tell the two apart.
    EXPECT_FALSE(readInnerGaps(dir.file("none.ifv")).has_value());
}

}  // namespace
}  // namespace halvera::test
