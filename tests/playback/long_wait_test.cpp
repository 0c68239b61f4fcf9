// Frame waits when time stamps step back: bounded, and cut short by stop.
#include <gtest/gtest.h>

#include <chrono>

#include "playback/playback_limits.h"
#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

// Plays a recording whose stamps run 0, 40, 80, 20, 60, so the picture at 80 ms gets the longest
// wait. One test reads the waits the test clock noted; the others catch the run inside that wait,
// then stop or pause it.
class LongWaitTest : public EngineTest {};

TEST_F(LongWaitTest, TimeStampsSteppingBackWaitOneSecondAtMost) {
    context.setRecordingPath(recordingSteppingBack());
    context.play();
    // The fourth wait must be on record before indexes 0 to 3 are read; six leaves room.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::FramePacing).size() >= 6; }));
    const std::vector<std::uint32_t> waits = testClock.waitsOf(LoopWait::FramePacing);
    EXPECT_EQ(waits[0], 40u);
    EXPECT_EQ(waits[1], 40u);
    EXPECT_EQ(waits[2], kMaxFrameDeltaMs);  // 20 - 80 taken unsigned
    // 60 - 20: only the delta across the step back meets the bound.
    EXPECT_EQ(waits[3], 40u);
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    EXPECT_EQ(shown[2], 80);
    EXPECT_EQ(shown[3], 20);
}

class SteadyLongWaitTest : public EngineTest {
protected:
    SteadyLongWaitTest() : EngineTest(true) {}
};

TEST_F(SteadyLongWaitTest, StopCutsALongFrameWaitShort) {
    context.setRecordingPath(recordingSteppingBack());
    context.play();
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs == 80; }));  // now in the one-second wait
    const auto begin = std::chrono::steady_clock::now();
    context.stop();
    // Left to run out, the wait would take about a second, so half of that tells the two apart.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_EQ(presenter.shownPositions().back(), 80);
}

TEST_F(SteadyLongWaitTest, PauseCutsALongFrameWaitShort) {
    context.setRecordingPath(recordingSteppingBack());
    context.play();
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs == 80; }));
    // Counted before the pause, so that a present made right after it still counts as new.
    const std::size_t presents = presenter.presentCount();
    context.togglePause();
    // The paused picture is presented again long before the second is over.
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() > presents; }, std::chrono::milliseconds(500)));
    // Still 80: the cut wait leads to the same picture again, not on to the one at 20.
    EXPECT_EQ(presenter.shownPositions().back(), 80);
}

}  // namespace
}  // namespace halvera::playback::test
