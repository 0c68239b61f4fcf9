// The millisecond tick counter and the waits of the playback loops. The
// player uses the steady clock; tests put in a clock that records what the
// loop asked to wait.
#pragma once

#include <cstdint>

#include "playback/loop_waker.h"

namespace halvera::playback {

enum class LoopWait {
    FramePacing,  // the rest of a frame's delay
    Pause,        // between two presents of the paused picture
    EmptyRead,    // after a read that gave no frame
    PictureDue,   // a step of the time line towards a picture not yet due
    AudioPacing,  // the rest of the pause after an audio frame was written
};

class LoopClock {
public:
    virtual ~LoopClock() = default;

    // Milliseconds; only differences are used, taken unsigned.
    virtual std::uint32_t tickMs() = 0;
    // Waits until `ms` milliseconds after the tick `fromTick` (read just
    // before), or until `cutShort` holds, whichever is first.
    virtual void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
                      const WaitCutShort& cutShort) = 0;
};

// The steady clock. A wait ends `ms` after the very moment at which the
// tick `fromTick` began, so that the fractions of a millisecond lost by
// counting whole ticks do not add up from frame to frame.
class SteadyLoopClock final : public LoopClock {
public:
    std::uint32_t tickMs() override;
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
              const WaitCutShort& cutShort) override;
};

}  // namespace halvera::playback
