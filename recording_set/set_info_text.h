// What File Info says about a set and about the recording on show, on the
// recorder's clock with the clock correction applied: first and last
// times, the recordings, the gaps, what was left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording_set/recording_set.h"
#include "recording_set/set_timeline.h"

namespace halvera::recording_set {

// Gaps listed one by one; beyond them only their number is given.
inline constexpr std::size_t kListedGaps = 12;

// The lines File Info adds for a recording: its first and last pictures.
std::vector<std::string> recordingClockLines(const SetRecording& recording, std::int64_t correctionMs);

// The lines describing the set of one camera.
std::vector<std::string> setInfoLines(const SetTimeline& timeline, const SetContents& contents,
                                      std::int64_t correctionMs);

}  // namespace halvera::recording_set
