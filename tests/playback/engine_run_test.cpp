// A whole run of the pattern recording: frames, pictures, window and
// presenter use, and the end of the run after the last frame.
#include <gtest/gtest.h>

#include "playback/playback_limits.h"
#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

class EngineRunTest : public EngineTest {};

std::vector<std::int32_t> everyFrameTime() {
    std::vector<std::int32_t> times;
    for (std::int32_t i = 0; i < kPatternFrames; ++i) times.push_back(i * kFrameSpacingMs);
    return times;
}

TEST_F(EngineRunTest, ShowsEveryFrameInOrder) {
    context.setRecordingPath(patternRecording());
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    EXPECT_EQ(presenter.shownPositions(), everyFrameTime());
}

// The duration (4000 ms) is where the last frame (3960 ms) and its 40 ms
// end: the run ends right after that frame's wait, with no wait after it.
TEST_F(EngineRunTest, EndsWhenTheLastFrameHasBeenShownForItsTime) {
    context.setRecordingPath(patternRecording());
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));
    EXPECT_TRUE(testClock.waitsOf(LoopWait::EmptyRead).empty());
    EXPECT_EQ(testClock.waitsOf(LoopWait::FramePacing).back(), 40u);
    EXPECT_EQ(context.facts().positionMs, 0);
    EXPECT_EQ(context.facts().durationMs, 0);
}

TEST_F(EngineRunTest, PreparesWindowPresenterAndFields) {
    playHeld(patternRecording());
    EXPECT_EQ(window.fits(), (std::vector<std::pair<int, int>>{{352, 288}}));
    EXPECT_EQ(presenter.creates(), 1);
    EXPECT_EQ(presenter.format(), SurfaceFormat::Yv12);
    EXPECT_EQ(presenter.window(), window.expectedPictureArea());
    EXPECT_EQ(presenter.width(), 352u);
    EXPECT_EQ(presenter.height(), 288u);
    EXPECT_EQ(context.facts().videoWidth, 352);
    EXPECT_EQ(context.facts().videoHeight, 288);
    EXPECT_EQ(context.facts().hasAudio, 0);
    EXPECT_EQ(context.facts().rate, 1.0);
    EXPECT_EQ(context.delayFactor(), 1.0);
    EXPECT_TRUE(context.hasVideoThread());
    EXPECT_TRUE(context.hasAudioThread());
}

TEST_F(EngineRunTest, KeepsTheShownPictureInFrameImage) {
    playHeld(patternRecording());
    EXPECT_EQ(context.frameImage().frameImageBytes(), 152'064);
    const std::uint64_t kept = context.frameImage().read([](std::span<const std::uint8_t> picture) {
        return checksumOf(picture);
    });
    ASSERT_EQ(presenter.presentCount(), 1u);
    EXPECT_EQ(kept, presenter.presents().front().checksum);
}

}  // namespace
}  // namespace halvera::playback::test
