#include "recording_set/set_playhead.h"

#include <algorithm>

namespace halvera::recording_set {

std::optional<SetPlace> SetPlayhead::goTo(std::int64_t setMs) {
    const std::optional<SetPlace> place = timeline_.placeAt(std::max<std::int64_t>(setMs, 0));
    current_ = place ? std::optional<std::size_t>(place->recording) : std::nullopt;
    return place;
}

std::optional<SetPlace> SetPlayhead::advance() {
    if (!current_) return std::nullopt;
    const std::optional<std::size_t> span = timeline_.spanOf(*current_);
    if (!span || *span + 1 >= timeline_.spans().size()) {
        current_.reset();
        return std::nullopt;
    }
    return goTo(timeline_.spans()[*span + 1].fromMs);
}

std::int64_t SetPlayhead::setTimeOf(std::int64_t positionMs) const {
    if (!current_) return 0;
    const std::optional<std::size_t> span = timeline_.spanOf(*current_);
    const auto stamp = static_cast<std::uint32_t>(std::clamp<std::int64_t>(positionMs, 0, UINT32_MAX));
    const std::int64_t setMs = timeline_.setTimeOf(*current_, stamp);
    if (!span) return setMs;
    const SetSpan& played = timeline_.spans()[*span];
    return std::clamp(setMs, played.fromMs, played.toMs);
}

}  // namespace halvera::recording_set
