/*
 * Plain arithmetic without state, in which the two buttons wrap round to 1 while clampRate stops
 * at the limit.
 */
#include "playback/rate_control.h"

#include <algorithm>

#include "playback/playback_limits.h"

namespace halvera::playback {

double clampRate(double rate) { return std::clamp(rate, kMinRate, kMaxRate); }

double slowerRate(double rate) {
    const double slower = rate * 0.5;
    // Half of 0.25 is 0.125 and stays; half of 0.125 is 0.0625 and wraps to 1.
    return slower < 0.12 ? 1.0 : slower;
}

double fasterRate(double rate) {
    const double faster = rate * 2.0;
    return faster > kMaxRate ? 1.0 : faster;
}

std::uint32_t frameDelayMs(std::uint32_t deltaMs, double delayFactor) {
    // Bounded before the factor, so at rate 0.125 a frame can still last 8000 ms.
    const std::uint32_t bounded = std::min(deltaMs, kMaxFrameDeltaMs);
    return static_cast<std::uint32_t>(static_cast<double>(bounded) * delayFactor);
}

}  // namespace halvera::playback
