// Runs where no audio device can be opened.
#include <gtest/gtest.h>

#include "tests/audio/sound_run_fixture.h"

namespace halvera::audio::testing {
namespace {

// Plays the tone recording to its last picture, then compares the pictures shown and checks the
// audio loop on both sides of the stop.
TEST_F(SoundRunTest, WithoutAnAudioDeviceTheVideoPlaysUndisturbedAndSilently) {
    play(HALVERA_TONE_RECORDING);
    ASSERT_TRUE(lastPictureShown());
    std::vector<std::int32_t> expected;
    // Steps 0, 40, ... 2960 make 75 pictures; 3000 itself is excluded.
    for (std::int32_t t = 0; t < 3000; t += 40) expected.push_back(t);
    EXPECT_EQ(presenter.shownPositions(), expected) << "every picture, in order";
    EXPECT_TRUE(window.messages().empty());
    EXPECT_FALSE(audioLoop.ended) << "the audio loop paces its frames all the same";
    // The check after this does not wait, so the loop must have ended when stop returns.
    context.stop();
    EXPECT_TRUE(audioLoop.ended);
}

}  // namespace
}  // namespace halvera::audio::testing
