// Random commands fired at a playing recording for a few seconds, as a user
// hammering the controls would: nothing may deadlock, race or leak, and the
// engine must end in a clean state. The sound goes the whole way: the audio
// loop, the audio output with its push source and graph, and the renderer
// on SDL's disk driver, once with a device that keeps time and once with
// one that stalls for seconds after every buffer it writes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "audio/audio_output.h"
#include "audio/audio_output_sink.h"
#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "playback/rate_control.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"
#include "tests/playback/voice_recordings.h"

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

struct Device {
    const char* name;
    const char* delayMs;  // SDL's disk driver sleeps this long after each buffer; null: the buffer's length
};

void PrintTo(const Device& device, std::ostream* out) { *out << device.name; }

class StressTest : public ::testing::TestWithParam<Device> {
protected:
    StressTest() {
        // Read when a device opens, so before the first run.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
        if (GetParam().delayMs != nullptr) {
            setenv("SDL_DISKAUDIODELAY", GetParam().delayMs, 1);
        } else {
            unsetenv("SDL_DISKAUDIODELAY");
        }
        presenter.watchPosition(&context);
    }
    ~StressTest() override {
        context.closeRecording();
        std::error_code ignored;
        std::filesystem::remove(diskFile, ignored);
    }

    const std::string diskFile = (std::filesystem::temp_directory_path() /
                                  ("halvera-stress-" + std::to_string(::getpid()) + ".raw")).string();
    RecordingWindow window;
    RecordingPresenter presenter;
    audio::AudioOutput output;
    audio::AudioOutputSink sink{output};
    AudioLoop audioLoop{sink};
    PlaybackContext context{window, presenter, nullptr, &audioLoop};
};

TEST_P(StressTest, RandomCommandsNeitherDeadlockNorRace) {
    const std::string path = recordingWithNumberedVoice();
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
            context.setRecordingPath(path);
            context.play();
        },
        [&] { context.closeRecording(); },
        [&] {  // a snapshot: reads the picture while paused
            if (context.state() == PlayState::Paused)
                context.frameImage().read([](std::span<const std::uint8_t> picture) { return checksumOf(picture); });
        },
        [&] {  // the position timer
            const PlaybackFacts facts = context.facts();
            const std::int64_t duration = facts.durationMs;
            if (duration > 0) (void)(facts.positionMs * std::int64_t{1000} / duration);
        },
        [&] {  // the Play/Pause command in Stopped: stop and play again
            if (context.state() == PlayState::Stopped) {
                context.stop();
                context.setRecordingPath(path);
                context.play();
            }
        },
    };

    Watchdog watchdog(std::chrono::seconds(20));
    context.setRecordingPath(path);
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
    EXPECT_EQ(context.state(), PlayState::Closed);
    EXPECT_EQ(context.facts().durationMs, 0);
    EXPECT_EQ(presenter.creates(), presenter.releases());
    EXPECT_GT(presenter.presentCount(), 0u);
    EXPECT_EQ(output.graph(), nullptr) << "every run closed its audio output";
}

INSTANTIATE_TEST_SUITE_P(Devices, StressTest,
                         ::testing::Values(Device{"KeepingTime", nullptr}, Device{"StallingTwoSeconds", "2000"}),
                         [](const ::testing::TestParamInfo<Device>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvera::playback::test
