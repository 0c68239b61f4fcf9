/*
 * Places one camera's recordings on a shared time line and answers which of them plays at a given
 * set time. The constructor settles the order, the origin, the played spans and the overlapped
 * recordings in one pass; the other methods only read these. Spans refer to recordings by their
 * index after ordering, so the list must not be reordered later.
 */
#include "recording_set/set_timeline.h"

#include <algorithm>

#include "recording_set/recording_set.h"

namespace halvera::recording_set {

SetTimeline::SetTimeline(std::vector<SetRecording> recordings) : recordings_(std::move(recordings)) {
    orderByFirstPicture(recordings_);
    if (recordings_.empty()) return;
    // Valid only after the ordering above, which puts the earliest first picture in front.
    origin_ = recordings_.front().firstPictureClock();
    std::int64_t playedUntil = 0;
    for (std::size_t r = 0; r < recordings_.size(); ++r) {
        // With playedUntil at 60000, a recording from 50000 to 55000 is not played, one from 50000
        // to 90000 is entered at 60000, and one from 59400 to 90000 keeps its own start.
        const std::int64_t first = recordings_[r].firstPictureClock() - origin_;
        const std::int64_t to = recordings_[r].endClock() - origin_;
        if (!spans_.empty() && to <= playedUntil) {
            overlapped_.push_back(r);
            continue;
        }
        // An overlap under a second is the creation times' whole seconds:
        // the later recording plays from its own start.
        const std::int64_t from = playedUntil - first >= kShortestGapMs ? playedUntil : first;
        // A recording of one picture still has a place on the time line.
        spans_.push_back({r, from, std::max(to, from + 1)});
        playedUntil = std::max(playedUntil, spans_.back().toMs);
    }
}

std::vector<SetGap> SetTimeline::gaps() const {
    std::vector<SetGap> found;
    for (std::size_t s = 1; s < spans_.size(); ++s) {
        // Overlapping spans give a negative length, which the threshold drops along with short
        // gaps; 999 ms is no gap, 1000 is.
        const SetGap gap{spans_[s - 1].toMs, spans_[s].fromMs};
        if (gap.lengthMs() >= kShortestGapMs) found.push_back(gap);
    }
    return found;
}

std::optional<std::size_t> SetTimeline::spanAt(std::int64_t setMs) const {
    // The last span starting at or before setMs.
    const auto after = std::upper_bound(spans_.begin(), spans_.end(), setMs,
                                        [](std::int64_t t, const SetSpan& span) { return t < span.fromMs; });
    // Every span starts later, so the time is before the set.
    if (after == spans_.begin()) return std::nullopt;
    const auto span = std::prev(after);
    if (setMs >= span->toMs) return std::nullopt;
    return static_cast<std::size_t>(span - spans_.begin());
}

std::optional<std::size_t> SetTimeline::spanOf(std::size_t recording) const {
    for (std::size_t s = 0; s < spans_.size(); ++s)
        if (spans_[s].recording == recording) return s;
    return std::nullopt;
}

std::optional<SetPlace> SetTimeline::placeAt(std::int64_t setMs) const {
    if (const auto span = spanAt(setMs)) {
        const std::size_t r = spans_[*span].recording;
        return SetPlace{r, recordings_[r].stampAt(clockOf(setMs)), setMs};
    }
    // The place returned carries the next span's start as its set time, not the time asked for, so
    // a caller sees where playback really goes.
    const auto next = std::find_if(spans_.begin(), spans_.end(), [&](const SetSpan& span) { return span.fromMs > setMs; });
    if (next == spans_.end()) return std::nullopt;
    return SetPlace{next->recording, recordings_[next->recording].stampAt(clockOf(next->fromMs)), next->fromMs};
}

// The index must be valid. The result is not held to the recording's span, so stamps that are not
// played have a set time as well.
std::int64_t SetTimeline::setTimeOf(std::size_t recording, std::uint32_t stamp) const {
    return setTimeOfClock(recordings_[recording].clockAt(stamp));
}

std::optional<std::int64_t> SetTimeline::nextStart(std::int64_t setMs) const {
    const auto next = std::upper_bound(spans_.begin(), spans_.end(), setMs,
                                       [](std::int64_t t, const SetSpan& span) { return t < span.fromMs; });
    if (next == spans_.end()) return std::nullopt;
    return next->fromMs;
}

std::optional<std::int64_t> SetTimeline::previousStart(std::int64_t setMs) const {
    std::optional<std::int64_t> found;
    for (const SetSpan& span : spans_) {
        // With spans starting at 0 and 60000, time 60500 gives 0 and 61000 gives 60000. Within the
        // first second of the set there is nothing to return.
        if (span.fromMs > setMs - kPreviousGraceMs) break;
        found = span.fromMs;
    }
    return found;
}

}  // namespace halvera::recording_set
