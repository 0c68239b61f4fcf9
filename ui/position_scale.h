// The position slider's scale: 0 to 1000 thousandths of the recording's
// duration, with products wide enough for any 32-bit duration.
#pragma once

#include <cstdint>

namespace halvera::ui {

inline constexpr int kSliderMaximum = 1000;

// The thumb for a playback position; 0 when the duration is 0.
int thumbForPosition(std::int32_t durationMs, std::int32_t positionMs);

// The seek target of a released thumb; the start (0) is posted as 1.
std::int32_t seekTargetForThumb(std::int32_t durationMs, int thumb);

}  // namespace halvera::ui
