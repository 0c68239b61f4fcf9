// A device that stops taking sound: SDL's disk driver sleeping ten minutes
// after each buffer it writes. Stop, Close, Pause, seeks and new runs must
// all go on at once; the run just plays silently.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>

#include "sound_run_fixture.h"
#include "voice_recordings.h"

namespace halvera::audio::testing {
namespace {

using namespace std::chrono_literals;

class StalledDeviceTest : public SoundRunTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", HALVERA_SOUND_RUN_DISK_FILE, 1);  // both read when the device opens
        setenv("SDL_DISKAUDIODELAY", "600000", 1);
    }

    // Runs a window-thread operation and says whether it came back; a hang
    // shows as a failure here instead of a test that never ends.
    bool returns(const char* name, const std::function<void()>& operation) {
        const auto began = std::chrono::steady_clock::now();
        auto done = std::async(std::launch::async, operation);
        if (done.wait_for(20s) != std::future_status::ready) {
            stuck_ = std::move(done);  // left running: the test has failed already
            return false;
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        std::cout << name << " with a stalled device took " << took.count() << " ms\n";
        return true;
    }

    // Lets the run go on well past the time in which a blocking writer
    // would have filled every queue in front of the device.
    bool playedOnFor(std::int32_t positionMs) {
        return eventually([&] { return context.positionMs.load() >= positionMs; });
    }

    const std::string numbered = playback::test::recordingWithNumberedVoice();
    std::future<void> stuck_;
};

TEST_F(StalledDeviceTest, StopPauseSeekAndCloseReturnAtOnceAndTheVideoPlaysOn) {
    play(numbered);
    ASSERT_TRUE(playedOnFor(1000));
    ASSERT_TRUE(returns("pause", [&] { context.togglePause(); }));
    ASSERT_TRUE(returns("resume", [&] { context.togglePause(); }));
    ASSERT_TRUE(returns("seek", [&] { context.requestSeek(1); }));
    ASSERT_TRUE(playedOnFor(3000)) << "the pictures go on";
    EXPECT_FALSE(audioLoop.ended);
    ASSERT_TRUE(returns("stop", [&] { context.stop(); }));
    EXPECT_TRUE(audioLoop.ended);
    EXPECT_FALSE(context.hasAudioThread());

    // A new run on a new device, then Close.
    play(numbered);
    ASSERT_TRUE(playedOnFor(500));
    ASSERT_TRUE(returns("close", [&] { context.closeRecording(); }));
    EXPECT_TRUE(audioLoop.ended);
    EXPECT_EQ(context.playState.load(), playback::PlayState::Closed);
}

TEST_F(StalledDeviceTest, DestroyingTheContextMidRunReturns) {
    auto owned = std::make_unique<playback::PlaybackContext>(window, presenter, nullptr, &audioLoop);
    owned->recordingPath = numbered;
    owned->play();
    ASSERT_TRUE(eventually([&] { return owned->positionMs.load() >= 1000; }));
    ASSERT_TRUE(returns("destroying the context", [&] { owned.reset(); }));
    EXPECT_TRUE(audioLoop.ended);
}

}  // namespace
}  // namespace halvera::audio::testing
