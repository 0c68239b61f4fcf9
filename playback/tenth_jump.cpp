/*
 * Both jumps find the tenth holding the position by one shared calculation, then move one tenth's
 * length from its start.
 */
#include "playback/tenth_jump.h"

#include <cmath>

namespace halvera::playback {
namespace {

struct Tenths {
    double tenthIndex;          // trunc(P / (D * 0.1))
    std::int32_t tenthLength;   // trunc(D * 0.1)
    std::int32_t currentStart;  // trunc(k * D * 0.1)
};

// For 1005 ms at 450 the index is 4, the length 100 (from 100.5) and the start 402, so the jumps
// give 302 and 502.
Tenths tenthsOf(std::int32_t durationMs, std::int32_t positionMs) {
    const double duration = durationMs;
    const double index = std::trunc(static_cast<double>(positionMs) / (duration * 0.1));
    return {index, static_cast<std::int32_t>(std::trunc(duration * 0.1)),
            static_cast<std::int32_t>(std::trunc(index * duration * 0.1))};
}

}  // namespace

std::int32_t previousTenthStart(std::int32_t durationMs, std::int32_t positionMs) {
    const Tenths tenths = tenthsOf(durationMs, positionMs);
    return tenths.currentStart - tenths.tenthLength;
}

std::int32_t nextTenthStart(std::int32_t durationMs, std::int32_t positionMs) {
    const Tenths tenths = tenthsOf(durationMs, positionMs);
    const std::int32_t next = tenths.tenthLength + tenths.currentStart;
    // At the end of 1000 ms the index is 10, and the sum would be 1100.
    return next >= durationMs ? durationMs : next;
}

}  // namespace halvera::playback
