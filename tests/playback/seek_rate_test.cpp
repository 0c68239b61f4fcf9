// Seeks and rates in a running recording.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

class SeekTest : public EngineTest {};

TEST_F(SeekTest, LandsOnThePictureAtTheTargetAndPlaysOnFromThere) {
    playHeld(patternRecording());
    // The seek is asked for while the clock is held, so both loops' pending places can be read
    // before the video loop takes its own.
    context.requestSeek(3000);
    EXPECT_EQ(context.videoSeek().pendingPlace(), 3000);
    EXPECT_EQ(context.audioSeek().pendingPlace(), 3000);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() >= 4; }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    EXPECT_FALSE(context.videoSeek().pending());  // consumed
    // Entry 0 is the picture shown before the seek. The target is a multiple of the 40 ms spacing,
    // so a picture lies exactly on it, and no picture from before it may be presented on the way.
    EXPECT_EQ(shown[1], 3000);
    EXPECT_EQ(shown[2], 3000 + kFrameSpacingMs);
    EXPECT_EQ(shown[3], 3000 + 2 * kFrameSpacingMs);
}

TEST_F(SeekTest, TimeZeroShowsTheFirstFrameAgain) {
    playHeld(patternRecording());
    context.requestSeek(0);
    testClock.release();
    // Presents are counted here instead of shownPositions, which merges neighbours with the same
    // position and checksum and would hide the repeated first frame.
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 3; }));
    const std::vector<Presented> presents = presenter.presents();
    EXPECT_EQ(presents[0].positionMs, 0);
    EXPECT_EQ(presents[1].positionMs, 0);  // the first frame again
    EXPECT_EQ(presents[1].checksum, presents[0].checksum);
    EXPECT_EQ(presents[2].positionMs, 40);
}

TEST_F(SeekTest, PreviousInTheFirstTenthChangesNothing) {
    playHeld(patternRecording());
    context.jumpPrevious();
    // At position 0 the previous tenth starts a tenth of the duration before the beginning, and
    // that negative place is handed to both loops without clamping.
    EXPECT_EQ(context.videoSeek().pendingPlace(), -400);
    EXPECT_EQ(context.audioSeek().pendingPlace(), -400);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() >= 20; }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    // Twenty pictures cover 0 to 760 ms without a gap or a jump.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(shown[i], static_cast<std::int32_t>(i) * kFrameSpacingMs);
}

struct RateDelay {
    double rate;
    std::uint32_t delayMs;
};

void PrintTo(const RateDelay& row, std::ostream* out) { *out << "rate " << row.rate << ", delay " << row.delayMs << " ms"; }

class RateTest : public EngineTest, public ::testing::WithParamInterface<RateDelay> {};

TEST_P(RateTest, GivesTheFrameDelay) {
    playHeld(patternRecording());
    context.setRate(GetParam().rate);
    EXPECT_EQ(context.facts().rate, GetParam().rate);
    // Exact comparison works because the rates are powers of two, whose reciprocals a double holds
    // exactly.
    EXPECT_EQ(context.delayFactor(), 1.0 / GetParam().rate);
    testClock.release();
    // Twelve distinct pictures mean that the eleven waits between them have been noted, which are
    // the ones checked below.
    ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() >= 12; }));
    const std::vector<std::uint32_t> waits = testClock.waitsOf(LoopWait::FramePacing);
    ASSERT_GE(waits.size(), 11u);
    EXPECT_EQ(waits[0], 40u);  // the first frame, before the rate changed
    for (std::size_t i = 1; i < 11; ++i) EXPECT_EQ(waits[i], GetParam().delayMs) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(EveryFixedRate, RateTest,
                         ::testing::Values(RateDelay{0.125, 320}, RateDelay{0.25, 160}, RateDelay{0.5, 80},
                                           RateDelay{1.0, 40}, RateDelay{2.0, 20}, RateDelay{4.0, 10},
                                           RateDelay{8.0, 5}),
                         [](const ::testing::TestParamInfo<RateDelay>& row) {
                             // Test names must be unique and may not contain a dot. Casting 0.125,
                             // 0.25 and 0.5 directly would give 0 for all three, so the rate is
                             // scaled first: 0.125 becomes Rate125Per1000.
                             return "Rate" + std::to_string(static_cast<int>(row.param.rate * 1000)) + "Per1000";
                         });

}  // namespace
}  // namespace halvera::playback::test
