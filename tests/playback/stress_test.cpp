// Random commands fired at a playing recording for a few seconds, as a user
// hammering the controls would: nothing may deadlock, race or leak, and the
// engine must end in a clean state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "rate_control.h"

namespace halvera::playback::test {
namespace {

// Aborts the test program when the window thread makes no progress for too
// long: a deadlock would otherwise hang the test until its time limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    void progress() { ++progress_; }

private:
    void watch() {
        auto last = progress_.load();
        auto lastChange = std::chrono::steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (progress_.load() != last) {
                last = progress_.load();
                lastChange = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - lastChange > limit_) {
                std::fputs("playback stress: a command did not return; deadlock\n", stderr);
                std::abort();
            }
        }
    }

    std::chrono::seconds limit_;
    std::atomic<bool> done_{false};
    std::atomic<long> progress_{0};
    std::thread thread_;
};

class StressTest : public EngineTest {
protected:
    StressTest() : EngineTest(true) {}
};

TEST_F(StressTest, RandomCommandsNeitherDeadlockNorRace) {
    const std::string path = patternRecording();
    std::mt19937 random(20240611u);
    const std::vector<std::function<void()>> commands = {
        [&] { context.togglePause(); },
        [&] { context.stepFrame(); },
        [&] { context.requestSeek(std::uniform_int_distribution<std::int32_t>(-500, 4500)(random)); },
        [&] { context.setRate(kFixedRates[random() % kFixedRates.size()].rate); },
        [&] { context.adjustRate(random() % 2 == 0 ? kRateStep : -kRateStep); },
        [&] { context.slower(); },
        [&] { context.faster(); },
        [&] { context.jumpPrevious(); },
        [&] { context.jumpNext(); },
        [&] { context.stop(); },
        [&] {
            context.recordingPath = path;
            context.play();
        },
        [&] { context.closeRecording(); },
        [&] {  // a snapshot: reads the picture while paused
            const std::lock_guard<std::recursive_mutex> hold(context.videoLock);
            if (context.playState.load() == PlayState::Paused)
                context.frameImage.read([](std::span<const std::uint8_t> picture) { return checksumOf(picture); });
        },
        [&] {  // the position timer
            const std::lock_guard<std::recursive_mutex> hold(context.videoLock);
            const std::int64_t duration = context.durationMs.load();
            if (duration > 0) (void)(context.positionMs.load() * std::int64_t{1000} / duration);
        },
        [&] {  // the Play/Pause command: stop and play again while holding videoLock
            const std::lock_guard<std::recursive_mutex> hold(context.videoLock);
            if (context.playState.load() == PlayState::Stopped) {
                context.stop();
                context.recordingPath = path;
                context.play();
            }
        },
    };

    Watchdog watchdog(std::chrono::seconds(20));
    context.recordingPath = path;
    context.play();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int fired = 0;
    while (std::chrono::steady_clock::now() < end) {
        commands[random() % commands.size()]();
        watchdog.progress();
        ++fired;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
    }
    context.closeRecording();
    watchdog.progress();

    EXPECT_GT(fired, 100);
    EXPECT_FALSE(context.hasVideoThread());
    EXPECT_FALSE(context.hasAudioThread());
    EXPECT_EQ(context.playState.load(), PlayState::Closed);
    EXPECT_EQ(context.durationMs.load(), 0);
    EXPECT_EQ(presenter.creates(), presenter.releases());
    EXPECT_GT(presenter.presentCount(), 0u);
}

}  // namespace
}  // namespace halvera::playback::test
