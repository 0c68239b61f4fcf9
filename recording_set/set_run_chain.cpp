/*
 * Lays the spans of a time line end to end as parts of one run, and converts between run time and
 * set time through them. The constructor fills the parts once; the lookups only read them and rely
 * on there being at least one, which an existing first span ensures.
 */
#include "recording_set/set_run_chain.h"

#include <algorithm>

namespace halvera::recording_set {

SetRunChain::SetRunChain(const SetTimeline& timeline, std::size_t firstSpan, std::int64_t longestMs) {
    std::int64_t runMs = 0;
    for (std::size_t s = firstSpan; s < timeline.spans().size(); ++s) {
        const SetSpan& span = timeline.spans()[s];
        const SetRecording& recording = timeline.recordings()[span.recording];
        ChainPart part;
        part.span = s;
        part.recording = span.recording;
        part.fromStamp = recording.stampAt(timeline.clockOf(span.fromMs));
        // The length is cut so that toStamp fits 32 bits; the part is then shorter than its span.
        const std::int64_t length = std::min<std::int64_t>(span.toMs - span.fromMs, UINT32_MAX - part.fromStamp);
        part.toStamp = static_cast<std::uint32_t>(part.fromStamp + length);
        part.runFromMs = runMs;
        part.setFromMs = span.fromMs;
        // The first part always plays, however long; a later one only when
        // it ends within the chain's longest run time.
        if (!parts_.empty() && part.runToMs() > longestMs) break;
        parts_.push_back(part);
        runMs = part.runToMs();
    }
}

const ChainPart& SetRunChain::partAtRun(std::int64_t runMs) const {
    // Finds the first part starting after runMs and steps back one. With parts starting at 0 and
    // 60000, run time 59999 is in the first and 60000 in the second.
    const auto after = std::upper_bound(parts_.begin(), parts_.end(), runMs,
                                        [](std::int64_t t, const ChainPart& part) { return t < part.runFromMs; });
    return after == parts_.begin() ? parts_.front() : *std::prev(after);
}

std::int64_t SetRunChain::setTimeOfRun(std::int64_t runMs) const {
    const ChainPart& part = partAtRun(runMs);
    return part.setFromMs + std::clamp<std::int64_t>(runMs - part.runFromMs, 0, part.lengthMs());
}

std::optional<std::int64_t> SetRunChain::runTimeOfSet(std::int64_t setMs) const {
    // Spans may overlap by under a second; a set time in two parts goes to the earlier one.
    for (const ChainPart& part : parts_)
        if (setMs >= part.setFromMs && setMs < part.setToMs()) return part.runFromMs + (setMs - part.setFromMs);
    return std::nullopt;
}

}  // namespace halvera::recording_set
