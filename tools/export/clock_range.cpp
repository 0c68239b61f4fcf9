/*
 * Turns a range given as times of day into cuts in seconds, one for each span of the set's time
 * line that the range meets. cutByClock reads the asked times against the day the time line starts
 * on, moves them back to the stored clock and intersects them with the spans. The first check that
 * fails ends the call with a message in `error`, so a caller must look there before it uses
 * `cuts`.
 */
#include "tools/export/clock_range.h"

#include <algorithm>

#include "recording_set/recorder_clock.h"
#include "recording_set/set_timeline.h"

namespace halvera::exporter {
namespace {

using recording_set::clockTextToSecond;
using recording_set::SetRecording;

// Seconds from the recording's start (its first segment's) to `clockMs`.
double secondsInto(const SetRecording& recording, std::int64_t clockMs) {
    // The creation time is widened before it is multiplied, as seconds since 1970 times 1000 do
    // not fit in 32 bits. A clock 2500 ms after the creation time gives 2.5.
    return double(clockMs - std::int64_t{recording.outline.creationTime} * 1000) / 1000.0;
}

}  // namespace

// The day passed is 0, as only whether the text parses counts here; the moment it gives is thrown
// away.
bool isTimeOfDay(const std::string& text) { return recording_set::parseClockTime(text, 0).has_value(); }

ClockRange cutByClock(const std::vector<SetRecording>& recordings, const std::optional<std::string>& from,
                      const std::optional<std::string>& to, std::int64_t correctionMs) {
    ClockRange range;
    const recording_set::SetTimeline timeline(recordings);
    if (timeline.empty()) {
        range.error = "the recordings hold no pictures to cut by time of day";
        return range;
    }
    // Times asked for are on the corrected clock, the recordings on the stored one.
    const std::int64_t firstShown = timeline.originClockMs() + correctionMs;
    const std::int64_t lastShown = timeline.clockOf(timeline.lengthMs()) + correctionMs;
    // The day is taken from the corrected clock, so a correction that carries the start past
    // midnight also moves the day a bare HH:MM:SS falls on.
    const std::int64_t firstDay = recording_set::startOfDay(firstShown);
    const std::string extent = " (the recordings run from " + clockTextToSecond(firstShown) + " to " +
                               clockTextToSecond(lastShown) + ")";
    std::optional<std::int64_t> fromShown, toShown;
    if (from) fromShown = recording_set::parseClockTime(*from, firstDay);
    if (to) toShown = recording_set::parseClockTime(*to, firstDay);
    if ((from && !fromShown) || (to && !toShown)) {
        range.error = "--from and --to take seconds or a time of day (YYYY-MM-DD HH:MM:SS or HH:MM:SS)";
        return range;
    }
    if (fromShown && *fromShown >= lastShown) {
        range.error = "--from " + clockTextToSecond(*fromShown) + " lies after the recordings' end" + extent;
        return range;
    }
    if (toShown && *toShown <= firstShown) {
        range.error = "--to " + clockTextToSecond(*toShown) + " lies before the recordings' start" + extent;
        return range;
    }
    if (fromShown && toShown && *toShown <= *fromShown) {
        range.error = "--to must lie after --from";
        return range;
    }
    // The spans lie on the stored clock: with a correction of 5000 ms, 12:00:15 asked for is
    // 12:00:10 there. A bound not given becomes the furthest value, so the comparisons below need
    // no special case.
    const std::int64_t fromClock = fromShown ? *fromShown - correctionMs : INT64_MIN;
    const std::int64_t toClock = toShown ? *toShown - correctionMs : INT64_MAX;
    for (const recording_set::SetSpan& span : timeline.spans()) {
        const SetRecording& recording = timeline.recordings()[span.recording];
        const std::int64_t spanFrom = timeline.clockOf(span.fromMs);
        const std::int64_t spanTo = timeline.clockOf(span.toMs);
        // A span that only touches the range, ending right at its start or beginning right at its
        // end, is left out.
        if (spanTo <= fromClock || spanFrom >= toClock) continue;
        RecordingCut cut;
        // Callers count recordings in the order they gave them, so the index is looked up by path
        // in `recordings`, not taken from the span.
        const auto given = std::find_if(recordings.begin(), recordings.end(),
                                        [&](const SetRecording& r) { return r.path == recording.path; });
        cut.recording = static_cast<std::size_t>(given - recordings.begin());
        // A recording entered where an earlier one ended is cut there too.
        const std::int64_t cutFrom = std::max(fromClock, spanFrom);
        const std::int64_t cutTo = std::min(toClock, spanTo);
        // A bound is set only where the cut falls inside the recording; an empty one means it is
        // taken from its start or to its end.
        if (cutFrom > recording.firstPictureClock()) cut.fromSeconds = secondsInto(recording, cutFrom);
        if (cutTo < recording.endClock()) cut.toSeconds = secondsInto(recording, cutTo);
        range.cuts.push_back(cut);
    }
    if (range.cuts.empty())
        range.error = "nothing was recorded between " + clockTextToSecond(fromClock + correctionMs) + " and " +
                      clockTextToSecond(toClock + correctionMs) + extent;
    return range;
}

}  // namespace halvera::exporter
