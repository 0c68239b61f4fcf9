// --from and --to given as times of day: "2026-12-16 12:00:15", or
// "HH:MM:SS" on the day of the set's first picture, on the recorder's clock
// with the clock correction applied. They pick the recordings whose parts
// of the set's time line meet the range and cut the first and last of
// them, in seconds from each one's start as --from and --to in seconds do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording_set/set_recording.h"

namespace halvera::exporter {

// What is taken of one recording; no bound where it is taken to its end.
struct RecordingCut {
    std::size_t recording = 0;  // in the order the recordings were given
    std::optional<double> fromSeconds;
    std::optional<double> toSeconds;
};

struct ClockRange {
    std::vector<RecordingCut> cuts;  // in time order
    std::string error;               // when nothing can be cut
};

// True when `text` has the form of a time of day (the day itself is
// checked against the recordings later).
bool isTimeOfDay(const std::string& text);

ClockRange cutByClock(const std::vector<recording_set::SetRecording>& recordings,
                      const std::optional<std::string>& from, const std::optional<std::string>& to,
                      std::int64_t correctionMs);

}  // namespace halvera::exporter
