// One camera's recordings as one time line. Set time is milliseconds from
// the first recording's first picture, held in 64 bits (a month is past
// 2^31 ms), and runs with the recorder's clock: set time t is clock time
// origin + t, gaps included, so that the slider, the day bar and the clock
// all agree. Each recording plays a span of it; between spans lie the gaps,
// which playback does not wait out.
//
// Where recordings overlap, the one whose first picture came first plays
// to its end, and a later one is entered where the earlier ended; a later
// one lying wholly inside an earlier one is not played. Time on the set
// thus only ever runs forward, and no recorded moment is shown twice. An
// overlap under a second is the creation times' whole seconds, not a
// recording twice: the later one plays from its start, and the spans
// overlap by that much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording_set/set_recording.h"

namespace halvera::recording_set {

// A recording's part of the time line, set times [from, to).
struct SetSpan {
    std::size_t recording = 0;
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
};

struct SetGap {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    std::int64_t lengthMs() const { return toMs - fromMs; }
};

// Where a set time is played: which recording, at which of its stamps.
struct SetPlace {
    std::size_t recording = 0;
    std::uint32_t stamp = 0;
    std::int64_t setMs = 0;
};

// Shorter gaps between recordings are the creation time's whole seconds,
// not time the recorder missed; they are not listed as gaps.
inline constexpr std::int64_t kShortestGapMs = 1000;
// Previous goes to the start of the recording before the one on show when
// less than this has been played of it.
inline constexpr std::int64_t kPreviousGraceMs = 1000;

class SetTimeline {
public:
    SetTimeline() = default;
    // The recordings of one camera, in any order; ordered here by first picture.
    explicit SetTimeline(std::vector<SetRecording> recordings);

    const std::vector<SetRecording>& recordings() const { return recordings_; }
    // In time order, one per played recording.
    const std::vector<SetSpan>& spans() const { return spans_; }
    // Recordings that lie wholly inside earlier ones and are not played.
    const std::vector<std::size_t>& overlapped() const { return overlapped_; }
    std::vector<SetGap> gaps() const;

    bool empty() const { return spans_.empty(); }
    // The clock time of set time 0: the first recording's first picture.
    std::int64_t originClockMs() const { return origin_; }
    // Set time at the end of the last span.
    std::int64_t lengthMs() const { return spans_.empty() ? 0 : spans_.back().toMs; }
    std::int64_t clockOf(std::int64_t setMs) const { return origin_ + setMs; }
    std::int64_t setTimeOfClock(std::int64_t clockMs) const { return clockMs - origin_; }

    // The span that plays set time `setMs` (from <= setMs < to).
    std::optional<std::size_t> spanAt(std::int64_t setMs) const;
    // The span of recording `recording`; nothing for an overlapped one.
    std::optional<std::size_t> spanOf(std::size_t recording) const;
    // Where `setMs` is played: in a span, that recording at that time;
    // before the first span or in a gap, the next span's start; at or past
    // the end, nothing.
    std::optional<SetPlace> placeAt(std::int64_t setMs) const;
    // The set time of a stamp of a recording.
    std::int64_t setTimeOf(std::size_t recording, std::uint32_t stamp) const;
    // The first span start after `setMs`.
    std::optional<std::int64_t> nextStart(std::int64_t setMs) const;
    // The start of the span being played, or of the one before it when
    // less than kPreviousGraceMs of it has been played (or in a gap, the
    // last one started).
    std::optional<std::int64_t> previousStart(std::int64_t setMs) const;

private:
    std::vector<SetRecording> recordings_;
    std::vector<SetSpan> spans_;
    std::vector<std::size_t> overlapped_;
    std::int64_t origin_ = 0;
};

}  // namespace halvera::recording_set
