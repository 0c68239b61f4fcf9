// The states of a playback run, as the window and the video loop see them,
// and the one place they change.
#pragma once

#include <atomic>
#include <cstdint>

namespace halvera::playback {

enum class PlayState : std::int32_t {
    Closed = 0,   // no recording chosen
    Stopped = 1,  // a run has ended or has not begun
    Playing = 2,  // the video loop shows frames at the current rate
    Paused = 3,   // the video loop shows the last picture again every 40 ms
    Step = 4,     // the video loop shows one more frame, then pauses
};

// The run's state. Every change goes through one of the named transitions
// below, each made by one side only; reads are lock-free. Transitions that
// depend on the state before them compare and swap, so that a run ending
// at the same moment keeps its Stopped.
class RunState {
public:
    PlayState load() const { return state_.load(); }
    // What a loop's wait watches for a change.
    const std::atomic<PlayState>& watched() const { return state_; }

    // ---- The window thread ----
    // The recording is forgotten.
    void close() { state_ = PlayState::Closed; }
    // The user ends the run.
    void stop() { state_ = PlayState::Stopped; }
    // Playing to Paused; false in any other state.
    bool pause() { return change(PlayState::Playing, PlayState::Paused); }
    // Paused to Playing; false in any other state.
    bool resume() { return change(PlayState::Paused, PlayState::Playing); }
    // One more frame, then Paused: from Playing, Paused or Step only. A run
    // that has ended (Stopped) or never began (Closed) has no loop left to
    // take Step back to Paused, so it keeps its state.
    void step() {
        PlayState seen = state_.load();
        while ((seen == PlayState::Playing || seen == PlayState::Paused || seen == PlayState::Step) &&
               !state_.compare_exchange_weak(seen, PlayState::Step)) {
        }
    }

    // ---- The video loop ----
    // The run's first frame is about to be read.
    void beginRun() { state_ = PlayState::Playing; }
    // A picture was shown: a single step ends in Paused. True when the run
    // is paused now (by the step or by the user).
    bool endStep() {
        PlayState seen = PlayState::Step;
        return state_.compare_exchange_strong(seen, PlayState::Paused) || seen == PlayState::Paused;
    }
    // The run has ended by itself.
    void endRun() { state_ = PlayState::Stopped; }

private:
    bool change(PlayState from, PlayState to) { return state_.compare_exchange_strong(from, to); }

    std::atomic<PlayState> state_{PlayState::Closed};
};

}  // namespace halvera::playback
