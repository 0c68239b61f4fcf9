// Pause, single step and stop while paused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include "playback/playback_limits.h"
#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

class PauseStepTest : public EngineTest {};

TEST_F(PauseStepTest, PauseShowsTheSamePictureEvery40Ms) {
    playHeld(patternRecording());
    context.togglePause();
    EXPECT_EQ(context.state(), PlayState::Paused);
    EXPECT_EQ(window.playButtonText(), "Pause");
    testClock.release();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 6; }));
    EXPECT_EQ(presenter.shownPositions(), std::vector<std::int32_t>{0});
    const std::vector<Presented> presents = presenter.presents();
    for (const Presented& present : presents) EXPECT_EQ(present.luma, presents.front().luma);
    const std::vector<std::uint32_t> pauses = testClock.waitsOf(LoopWait::Pause);
    ASSERT_GE(pauses.size(), 4u);
    for (const std::uint32_t wait : pauses) EXPECT_EQ(wait, kPauseIntervalMs);
}

TEST_F(PauseStepTest, ResumeGoesOnWithTheNextFrame) {
    playHeld(patternRecording());
    context.togglePause();
    testClock.release();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 3; }));
    context.togglePause();
    EXPECT_EQ(context.state(), PlayState::Playing);
    EXPECT_EQ(window.playButtonText(), "Play");
    ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() >= 3; }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    EXPECT_EQ(shown[1], 40);
    EXPECT_EQ(shown[2], 80);
}

TEST_F(PauseStepTest, StepShowsExactlyOneMoreFrame) {
    playHeld(patternRecording());
    context.togglePause();
    testClock.release();
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 2; }));

    testClock.hold();
    context.stepFrame();
    ASSERT_TRUE(testClock.waitUntilHeld());  // in the stepped frame's wait
    EXPECT_EQ(context.state(), PlayState::Step);
    EXPECT_EQ(presenter.shownPositions(), (std::vector<std::int32_t>{0, 40}));
    EXPECT_EQ(testClock.waitsOf(LoopWait::FramePacing).back(), 40u);  // its delay is waited
    testClock.release();

    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused; }));
    const std::size_t pausesBefore = testClock.waitsOf(LoopWait::Pause).size();
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= pausesBefore + 5; }));
    EXPECT_EQ(presenter.shownPositions(), (std::vector<std::int32_t>{0, 40}));
    EXPECT_EQ(context.state(), PlayState::Paused);
}

// Step while a frame is on show makes that frame the stepped one: the loop
// looks at the state after each frame, so it pauses after it and shows no other.
TEST_F(PauseStepTest, StepWhilePlayingEndsPaused) {
    playHeld(patternRecording());  // the first frame is on show, in its wait
    context.stepFrame();
    EXPECT_EQ(context.state(), PlayState::Step);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused; }));
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 3; }));
    EXPECT_EQ(presenter.shownPositions(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(context.state(), PlayState::Paused);
}

class SteadyPauseTest : public EngineTest {
protected:
    SteadyPauseTest() : EngineTest(true) {}
};

TEST_F(SteadyPauseTest, StopWhilePausedEndsPromptly) {
    context.setRecordingPath(patternRecording());
    context.play();
    ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() >= 3; }));
    context.togglePause();
    const std::size_t presents = presenter.presentCount();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= presents + 2; }));  // in the pause

    const auto begin = std::chrono::steady_clock::now();
    context.stop();
    const auto took = std::chrono::steady_clock::now() - begin;
    // The pause's 40 ms wait is cut short; the margin is for loaded machines.
    EXPECT_LT(took, std::chrono::milliseconds(300));
    EXPECT_FALSE(context.hasVideoThread());
    EXPECT_EQ(context.state(), PlayState::Stopped);
    EXPECT_EQ(window.sliderPositions().back(), 0);
}

// A context destroyed while paused, without a stop first, still ends its
// run: the pause loop gives way when the run flag drops.
TEST(PausedContextTest, DestroyingAPausedContextEndsItsRun) {
    RecordingWindow window;
    RecordingPresenter presenter;
    auto context = std::make_unique<PlaybackContext>(window, presenter);
    context->setRecordingPath(patternRecording());
    context->play();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 1; }));
    context->togglePause();
    const std::size_t presentsBefore = presenter.presentCount();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= presentsBefore + 3; }));  // pausing

    auto destroyed = std::async(std::launch::async, [&] { context.reset(); });
    if (destroyed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "the paused run did not end when its context was destroyed\n");
        std::abort();  // the future would wait for the hung destructor forever
    }
}

}  // namespace
}  // namespace halvera::playback::test
