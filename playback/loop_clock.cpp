/*
 * Reads the steady clock as a 32-bit millisecond tick, and turns a wait counted from an earlier
 * tick into a deadline for the waker.
 */
#include "playback/loop_clock.h"

#include <chrono>

namespace halvera::playback {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

milliseconds sinceClockStart(steady_clock::time_point moment) {
    return std::chrono::duration_cast<milliseconds>(moment.time_since_epoch());
}

}  // namespace

std::uint32_t SteadyLoopClock::tickMs() {
    // The cast keeps the low 32 bits, so the tick returns to 0 about every 49.7 days.
    return static_cast<std::uint32_t>(sinceClockStart(steady_clock::now()).count());
}

void SteadyLoopClock::wait(LoopWait, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
                           const WaitCutShort& cutShort) {
    const milliseconds now = sinceClockStart(steady_clock::now());
    const std::uint32_t ticksSince = static_cast<std::uint32_t>(now.count()) - fromTick;  // unsigned: wraps safely
    // Time already spent counts: from tick 100, at 130, a 40 ms wait has 10 left.
    const steady_clock::time_point tickBegan{now - milliseconds(ticksSince)};
    waker.waitUntil(tickBegan + milliseconds(ms), cutShort);
}

}  // namespace halvera::playback
