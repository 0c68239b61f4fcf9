// Where a set's playback stands: which recording runs and from which of its
// stamps, the set time of the position a run publishes, and which recording
// runs next when one ends. Playback across files is done above the engine:
// each recording plays as a run of its own, and the one who drives the
// runs asks this where the next begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "recording_set/set_timeline.h"

namespace halvera::recording_set {

class SetPlayhead {
public:
    explicit SetPlayhead(const SetTimeline& timeline) : timeline_(timeline) {}

    // The run that shows set time `setMs`: the recording and its stamp (the
    // next span's start in a gap); nothing past the end. Becomes current.
    std::optional<SetPlace> goTo(std::int64_t setMs);
    // The run after the current one, at its span's start; nothing after the
    // last. Becomes current.
    std::optional<SetPlace> advance();
    // The recording that runs; nothing before goTo or after the last.
    std::optional<std::size_t> current() const { return current_; }
    // The set time of stamp `positionMs` of the current recording, held
    // within its span; 0 with none.
    std::int64_t setTimeOf(std::int64_t positionMs) const;

private:
    const SetTimeline& timeline_;
    std::optional<std::size_t> current_;
};

}  // namespace halvera::recording_set
