// Wakes a playback loop out of its wait when the window thread changes what
// the loop waits on (run flag, state, seek request). It is the loops' only
// lock, held just to wait and to signal, never while anything else is held.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "playback/play_state.h"
#include "playback/seek_request.h"

namespace halvera::playback {

// When a loop's wait ends early: the run flag drops, a seek is posted (if
// the wait watches one), or the state leaves the one seen when the wait began.
struct WaitCutShort {
    const std::atomic<std::int32_t>* runFlag = nullptr;
    const SeekRequest* seekRequest = nullptr;  // null: seeks do not end the wait
    const std::atomic<PlayState>* playState = nullptr;
    PlayState seenState = PlayState::Playing;

    bool operator()() const {
        return runFlag->load() == 0 || (seekRequest != nullptr && seekRequest->pending()) ||
               playState->load() != seenState;
    }
};

class LoopWaker {
public:
    // Call after changing a field that a loop's wait watches.
    void wake() {
        { const std::lock_guard<std::mutex> hold(mutex_); }
        changed_.notify_all();
    }

    // Waits up to `duration`; returns early (true) once `cutShort` holds.
    bool waitFor(std::chrono::milliseconds duration, const WaitCutShort& cutShort) {
        return waitUntil(std::chrono::steady_clock::now() + duration, cutShort);
    }

    // Waits until `deadline`; returns early (true) once `cutShort` holds.
    bool waitUntil(std::chrono::steady_clock::time_point deadline, const WaitCutShort& cutShort) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_until(hold, deadline, cutShort);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace halvera::playback
