// The states of a playback run, as the window and the video loop see them.
#pragma once

#include <cstdint>

namespace halvera::playback {

enum class PlayState : std::int32_t {
    Closed = 0,   // no recording chosen
    Stopped = 1,  // a run has ended or has not begun
    Playing = 2,  // the video loop shows frames at the current rate
    Paused = 3,   // the video loop shows the last picture again every 40 ms
    Step = 4,     // the video loop shows one more frame, then pauses
};

}  // namespace halvera::playback
