// What the reliability tests put around a playback context: the steady
// clock with its waits counted, a presenter that can hold the video loop in
// its start-up, and helpers to wait on the state of a run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "playback/audio_loop_body.h"
#include "playback/loop_clock.h"
#include "playback/playback_context.h"
#include "tests/playback/recording_presenter.h"

namespace halvera::reliability {

// Polls `done` until it holds or `limit` has passed.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The steady clock, counting the waits that follow reads that gave no frame:
// while they grow, a loop that has run out of frames waits between reads
// instead of spinning.
class CountingClock final : public playback::LoopClock {
public:
    std::uint32_t tickMs() override { return steady_.tickMs(); }
    void wait(playback::LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, playback::LoopWaker& waker,
              const playback::WaitCutShort& cutShort) override {
        if (kind == playback::LoopWait::EmptyRead) {
            ++emptyReads;
            if (std::this_thread::get_id() == audioThread.load()) ++audioEmptyReads;
        }
        steady_.wait(kind, fromTick, ms, waker, cutShort);
    }
    std::atomic<int> emptyReads{0};
    // Those of the audio loop alone, once it has told its thread.
    std::atomic<int> audioEmptyReads{0};
    std::atomic<std::thread::id> audioThread{};

private:
    playback::SteadyLoopClock steady_;
};

// Notes how many audio loops have begun and ended, and tells the clock
// which thread is the audio loop's.
class WatchedAudioLoop final : public playback::AudioLoopBody {
public:
    explicit WatchedAudioLoop(playback::AudioLoopBody& inner, CountingClock* clock = nullptr)
        : inner_(inner), clock_(clock) {}
    void run(playback::PlaybackContext& context, const playback::RunRecordings& path) override {
        if (clock_ != nullptr) clock_->audioThread = std::this_thread::get_id();
        ++begun;
        inner_.run(context, path);
        ++ended;
    }
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};

private:
    playback::AudioLoopBody& inner_;
    CountingClock* clock_;
};

// A recording presenter that, when asked, holds the video loop in `create`
// (after the window fit, before the decoder exists) until the run flag
// drops or the hold is released.
class GatePresenter final : public playback::FramePresenter {
public:
    explicit GatePresenter(playback::test::RecordingPresenter& inner) : inner_(inner) {}
    void holdCreate(const playback::PlaybackContext* context) {
        context_ = context;
        holding_ = true;
    }
    bool inCreate() const { return inCreate_.load(); }

    bool create(playback::SurfaceFormat format, playback::PictureHandle window, std::uint32_t width,
                std::uint32_t height) override {
        if (holding_.exchange(false)) {
            inCreate_ = true;
            eventually([&] { return !context_->videoRuns(); });
            inCreate_ = false;
        }
        return inner_.create(format, window, width, height);
    }
    int present(const std::uint8_t* luma, const std::uint8_t* first, const std::uint8_t* second) override {
        return inner_.present(luma, first, second);
    }
    void release() override { inner_.release(); }

private:
    playback::test::RecordingPresenter& inner_;
    std::atomic<bool> holding_{false};
    std::atomic<bool> inCreate_{false};
    const playback::PlaybackContext* context_ = nullptr;
};

}  // namespace halvera::reliability
