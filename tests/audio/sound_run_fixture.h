// A playback run with the real audio loop, audio output, graph and renderer,
// beside the real video loop and decoder, with a window and presenter that
// need no screen. The sound lands wherever SDL's audio driver puts it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_output_sink.h"
#include "playback/audio_loop.h"
#include "playback/forwarding_audio_sink.h"
#include "playback/playback_context.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"

namespace halvera::audio::testing {

// Notes when the audio side of a run has ended by itself.
class WatchedAudioLoop final : public playback::AudioLoopBody {
public:
    explicit WatchedAudioLoop(playback::AudioLoopBody& inner) : inner_(inner) {}
    void run(playback::PlaybackContext& context, const playback::RunRecordings& path) override {
        ended = false;
        inner_.run(context, path);
        ended = true;
    }
    std::atomic<bool> ended{false};

private:
    playback::AudioLoopBody& inner_;
};

// Passes every call on to the player's sink and notes, at the first write
// of a run, the picture on show and the sound the sink counted as still to
// be heard before it: the frames that would have been heard too late for
// that picture are rightly left out.
class FirstSoundWatch final : public playback::ForwardingAudioSink {
public:
    explicit FirstSoundWatch(playback::AudioSink& inner) : ForwardingAudioSink(inner) {}
    void watchPosition(const playback::PlaybackContext* context) { context_ = context; }
    // The picture's run time at the first write of the run; -1 before it.
    std::int32_t pictureAtFirstSoundMs() const { return pictureAtFirstSoundMs_.load(); }
    // Samples the sink counted as unheard just before that write.
    std::int32_t unheardAtFirstSound() const { return unheardAtFirstSound_.load(); }

    void start() override {
        pictureAtFirstSoundMs_ = -1;
        ForwardingAudioSink::start();
    }
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override {
        if (pictureAtFirstSoundMs_.load() < 0 && context_ != nullptr) {
            pictureAtFirstSoundMs_ = context_->facts().positionMs;
            unheardAtFirstSound_ = queuedSamples();
        }
        ForwardingAudioSink::writePcm(bytes, count);
    }

private:
    const playback::PlaybackContext* context_ = nullptr;
    std::atomic<std::int32_t> pictureAtFirstSoundMs_{-1};
    std::atomic<std::int32_t> unheardAtFirstSound_{0};
};

inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SoundRunTest : public ::testing::Test {
protected:
    SoundRunTest() {
        presenter.watchPosition(&context);
        sink.watchPosition(&context);
    }
    ~SoundRunTest() override { context.closeRecording(); }

    void play(const std::string& path) {
        context.setRecordingPath(path);
        context.play();
    }
    // The tone recordings end 40 ms after their last picture, at 2960 ms,
    // the numbered ones at 3960 ms; the video loop then waits for more
    // frames until stop.
    bool lastPictureShown(std::int32_t lastPictureMs = kLastPictureMs) {
        return eventually([&] {
            const std::vector<std::int32_t> shown = presenter.shownPositions();
            return !shown.empty() && shown.back() == lastPictureMs;
        });
    }
    static constexpr std::int32_t kLastPictureMs = 2960;
    static constexpr std::int32_t kNumberedLastPictureMs = 3960;

    playback::test::RecordingWindow window;
    playback::test::RecordingPresenter presenter;
    AudioOutput output;
    AudioOutputSink outputSink{output};
    FirstSoundWatch sink{outputSink};
    playback::AudioLoop soundLoop{sink};
    WatchedAudioLoop audioLoop{soundLoop};
    playback::PlaybackContext context{window, presenter, nullptr, &audioLoop};
};

}  // namespace halvera::audio::testing
