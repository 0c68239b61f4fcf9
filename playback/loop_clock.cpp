#include "loop_clock.h"

#include <chrono>

namespace halvera::playback {

std::uint32_t SteadyLoopClock::tickMs() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void SteadyLoopClock::wait(LoopWait, std::uint32_t ms, LoopWaker& waker, const WaitCutShort& cutShort) {
    waker.waitFor(std::chrono::milliseconds(ms), cutShort);
}

}  // namespace halvera::playback
