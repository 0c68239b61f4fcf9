/*
 * Converts clock times back to stamps and finds where a recording ends, in milliseconds counted
 * from a creation time kept in seconds.
 */
#include "recording_set/set_recording.h"

#include <algorithm>

namespace halvera::recording_set {

std::uint32_t SetRecording::stampAt(std::int64_t clockMs) const {
    // The inverse of clockAt: creation time 100, start stamp 500 and clock 102000 give stamp 2500.
    const std::int64_t stamp = clockMs - std::int64_t{outline.creationTime} * 1000 + outline.startTime;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(stamp, 0, UINT32_MAX));
}

std::int64_t SetRecording::endClock() const {
    return std::max(std::int64_t{outline.creationTime} * 1000 + outline.duration, firstPictureClock());
}

}  // namespace halvera::recording_set
