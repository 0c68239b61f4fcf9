// Recordings of a set described by their outline alone, for the set's
// tests: a name, a creation time, the first segment's start, the first
// stamp and a duration.
#pragma once

#include <cstdint>
#include <string>

#include "recording_set/camera_name.h"
#include "recording_set/set_recording.h"

namespace halvera::test {

inline recording_set::SetRecording outlinedRecording(const std::string& name, std::uint32_t creationTime,
                                                     std::uint32_t durationMs, std::uint32_t startTime = 0,
                                                     std::uint32_t firstStamp = 0) {
    recording_set::SetRecording recording;
    recording.path = "/recordings/" + name;
    recording.camera = recording_set::cameraOf(name);
    recording.outline.creationTime = creationTime;
    recording.outline.startTime = startTime;
    recording.outline.duration = durationMs;
    recording.outline.segmentCount = 1;
    recording.outline.videoFrames = durationMs / 40 + 1;
    recording.outline.firstVideoStamp = firstStamp;
    recording.outline.lastVideoStamp = startTime + (durationMs >= 40 ? durationMs - 40 : 0);
    return recording;
}

}  // namespace halvera::test
