// The Prev and Next jumps: the start of the tenth of the recording before
// or after the one that holds the position. Both need a duration above 0.
#pragma once

#include <cstdint>

namespace halvera::playback {

// May be negative when the position lies in the first tenth.
std::int32_t previousTenthStart(std::int32_t durationMs, std::int32_t positionMs);
// Never beyond the duration.
std::int32_t nextTenthStart(std::int32_t durationMs, std::int32_t positionMs);

}  // namespace halvera::playback
