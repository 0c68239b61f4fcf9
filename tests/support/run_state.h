// Brings a run's state to where a test begins, by the same transitions the
// window and the video loop make.
#pragma once

#include "playback/play_state.h"

namespace halvera::playback {

inline void putRunIn(RunState& state, PlayState to) {
    switch (to) {
    case PlayState::Closed: state.close(); break;
    case PlayState::Stopped: state.stop(); break;
    case PlayState::Playing: state.beginRun(); break;
    case PlayState::Paused:
        if (state.load() != PlayState::Paused) {
            state.beginRun();
            state.pause();
        }
        break;
    case PlayState::Step:
        if (state.load() != PlayState::Paused) state.beginRun();
        state.step();
        break;
    }
}

}  // namespace halvera::playback
