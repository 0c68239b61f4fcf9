// What the video loop follows from picture to picture: a picture size that
// changes between segments (every picture shown at its own size, the window
// fitting each, the picture kept for snapshots the one on show), and the
// colours the stream signals.
#include <gtest/gtest.h>

#include <span>
#include <utility>
#include <vector>

#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

class SizeChangeTest : public EngineTest {};

TEST_F(SizeChangeTest, EveryPictureIsShownAtItsOwnSizeAndTheWindowFitsEach) {
    context.setRecordingPath(recordingChangingSize());
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));

    const std::vector<std::int32_t> shown = presenter.shownPositions();
    ASSERT_EQ(shown.size(), 100u) << "the pictures of both sizes";
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<std::int32_t>(i) * kFrameSpacingMs);
    // A presenter for each size, the larger one last; each made before its pictures.
    EXPECT_EQ(presenter.creates(), 2);
    EXPECT_EQ(presenter.width(), 704u);
    EXPECT_EQ(presenter.height(), 576u);
    EXPECT_EQ(window.fits(), (std::vector<std::pair<int, int>>{{352, 288}, {704, 576}}));
}

TEST_F(SizeChangeTest, ThePictureKeptForSnapshotsHasTheSizeOnShow) {
    playHeld(recordingChangingSize());
    EXPECT_EQ(context.frameImage().frameImageBytes(), 352 * 288 * 3 / 2);
    context.requestSeek(kSizeChangeMs + 400);
    ASSERT_TRUE(testClock.passOneFrame());
    EXPECT_EQ(context.facts().positionMs, kSizeChangeMs + 400);
    EXPECT_EQ(context.facts().videoWidth, 704);
    EXPECT_EQ(context.facts().videoHeight, 576);
    EXPECT_EQ(context.frameImage().frameImageBytes(), 704 * 576 * 3 / 2);

    context.requestSeek(0);
    ASSERT_TRUE(testClock.passOneFrame());
    EXPECT_EQ(context.facts().positionMs, 0);
    EXPECT_EQ(context.facts().videoWidth, 352);
    EXPECT_EQ(context.frameImage().frameImageBytes(), 352 * 288 * 3 / 2);
    EXPECT_EQ(window.fits().back(), std::make_pair(352, 288));
}

// The colours a stream signals reach the screen and the picture kept for
// snapshots alike.
TEST_F(SizeChangeTest, TheColoursTheStreamSignalsReachTheScreenAndTheSnapshot) {
    playHeld(recordingSignallingBt709FullRange());
    const display::PictureColours expected{display::ColourMatrix::Bt709, display::ColourRange::Full};
    EXPECT_EQ(presenter.colours(), expected);
    const display::PictureColours kept =
        context.frameImage().readPicture([](std::span<const std::uint8_t>, const FrameImage::Kept& k) { return k.colours; });
    EXPECT_EQ(kept, expected);
}

}  // namespace
}  // namespace halvera::playback::test
