// Devices that misbehave under whole runs. One stops taking sound: SDL's
// disk driver sleeping ten minutes after each buffer it writes, so that its
// close never answers. One never opens: SDL's disk driver writing into a
// FIFO that nobody reads, until the test starts reading. Stop, Close,
// Pause, seeks and new runs must all go on at once; the run just plays
// silently, and sound comes back once the device answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "platform/mediagraph/sdl_audio_sink.h"
#include "tests/audio/sound_run_fixture.h"
#include "tests/mediagraph/support/sound_device_probe.h"
#include "tests/playback/voice_recordings.h"

namespace halvera::audio::testing {
namespace {

using namespace std::chrono_literals;
using halvera::testing::threadCount;

class MisbehavingDeviceTest : public SoundRunTest {
protected:
    // Runs a window-thread operation and says whether it came back; a hang
    // shows as a failure here instead of a test that never ends.
    bool returns(const char* name, const std::function<void()>& operation) {
        const auto began = std::chrono::steady_clock::now();
        if (!halvera::testing::returnsWithin(20s, operation)) return false;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        std::cout << name << " took " << took.count() << " ms\n";
        return true;
    }

    // Lets the run go on well past the time in which a blocking writer
    // would have filled every queue in front of the device.
    bool playedOnFor(std::int32_t positionMs) {
        return eventually([&] { return context.facts().positionMs >= positionMs; });
    }

    const std::string numbered = playback::test::recordingWithNumberedVoice();
};

class StalledDeviceTest : public MisbehavingDeviceTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", HALVERA_SOUND_RUN_DISK_FILE, 1);  // both read when the device opens
        setenv("SDL_DISKAUDIODELAY", "600000", 1);
    }
};

TEST_F(StalledDeviceTest, StopPauseSeekAndCloseReturnAtOnceAndTheVideoPlaysOn) {
    play(numbered);
    ASSERT_TRUE(playedOnFor(1000));
    ASSERT_TRUE(returns("pause", [&] { context.togglePause(); }));
    ASSERT_TRUE(returns("resume", [&] { context.togglePause(); }));
    ASSERT_TRUE(returns("seek", [&] { context.requestSeek(0); }));
    ASSERT_TRUE(playedOnFor(3000)) << "the pictures go on";
    EXPECT_FALSE(audioLoop.ended);
    ASSERT_TRUE(returns("stop", [&] { context.stop(); }));
    EXPECT_TRUE(audioLoop.ended);
    EXPECT_FALSE(context.hasAudioThread());

    // A new run, then Close.
    play(numbered);
    ASSERT_TRUE(playedOnFor(500));
    ASSERT_TRUE(returns("close", [&] { context.closeRecording(); }));
    EXPECT_TRUE(audioLoop.ended);
    EXPECT_EQ(context.state(), playback::PlayState::Closed);
}

TEST_F(StalledDeviceTest, DestroyingTheContextMidRunReturns) {
    auto owned = std::make_unique<playback::PlaybackContext>(window, presenter, nullptr, &audioLoop);
    owned->setRecordingPath(numbered);
    owned->play();
    ASSERT_TRUE(eventually([&] { return owned->facts().positionMs >= 1000; }));
    ASSERT_TRUE(returns("destroying the context", [&] { owned.reset(); }));
    EXPECT_TRUE(audioLoop.ended);
}

TEST_F(StalledDeviceTest, TwentyRunsLeaveNoThreadBehindPerRun) {
    play(numbered);
    ASSERT_TRUE(playedOnFor(300));
    ASSERT_TRUE(returns("the first stop", [&] { context.stop(); }));
    // From here on the device's close hangs in its driver, on one thread.
    const std::size_t threadsAfterFirstRun = threadCount();
    for (int run = 2; run <= 20; ++run) {
        play(numbered);
        ASSERT_TRUE(playedOnFor(300)) << "run " << run;
        ASSERT_TRUE(returns("a later stop", [&] { context.stop(); })) << "run " << run;
        EXPECT_TRUE(audioLoop.ended);
    }
    // The threads that ran the stops end by themselves.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threadsAfterFirstRun; }, 10s)) << threadCount() << " threads";
    EXPECT_EQ(mediagraph::SdlAudioSink::closesLeftBehind(), 1u);
}

class BlockedOpenTest : public MisbehavingDeviceTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", device.path().c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");
    }

    halvera::testing::FifoReader device{std::string(HALVERA_SOUND_RUN_DISK_FILE) + ".fifo"};
};

TEST_F(BlockedOpenTest, RunsGoOnSilentlyAndSoundComesBackOnceTheDeviceOpens) {
    play(numbered);
    ASSERT_TRUE(playedOnFor(1000)) << "the pictures play while the device does not open";
    ASSERT_TRUE(returns("stop while the open blocks", [&] { context.stop(); }));
    EXPECT_TRUE(audioLoop.ended);
    EXPECT_FALSE(context.hasAudioThread());

    play(numbered);
    ASSERT_TRUE(playedOnFor(500));
    ASSERT_TRUE(returns("close while the open blocks", [&] { context.closeRecording(); }));
    EXPECT_TRUE(audioLoop.ended);
    EXPECT_EQ(device.bytes(), 0u);

    // The device answers: the open that blocked ends and is undone, and the next run sounds.
    device.start();
    ASSERT_TRUE(eventually([] { return !mediagraph::SdlAudioSink::deviceThreadRunning(); }));
    play(HALVERA_TONE_RECORDING);
    EXPECT_TRUE(eventually([&] { return device.loudSamples() >= 4000; })) << device.bytes() << " bytes heard";
    ASSERT_TRUE(returns("close of a run with sound", [&] { context.closeRecording(); }));
}

}  // namespace
}  // namespace halvera::audio::testing
