/*
 * Converts between milliseconds and slider units in integer arithmetic, rounding towards zero.
 */
#include "ui/position_scale.h"

namespace halvera::ui {

int thumbForPosition(std::int32_t durationMs, std::int32_t positionMs) {
    if (durationMs == 0) return 0;
    return static_cast<int>(static_cast<std::int64_t>(positionMs) * kSliderMaximum / durationMs);
}

std::int32_t seekTargetForThumb(std::int32_t durationMs, int thumb) {
    const auto target = static_cast<std::int32_t>(static_cast<std::int64_t>(durationMs) * thumb / kSliderMaximum);
    // Short recordings also get here: 500 ms at thumb 1 truncates to 0.
    return target == 0 ? 1 : target;
}

}  // namespace halvera::ui
