// One recording of a set: where it is, its camera, its outline, and where
// its pictures lie on the recorder's clock. A stamp t of the recording is
// at the header's creation time plus t's offset from the first segment's
// start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "container/custommp4_outline.h"

namespace halvera::recording_set {

struct SetRecording {
    std::filesystem::path path;
    std::string camera;
    custommp4::RecordingOutline outline;

    // The clock time of stamp `stamp`.
    std::int64_t clockAt(std::uint32_t stamp) const {
        return std::int64_t{outline.creationTime} * 1000 + std::int64_t{stamp} - outline.startTime;
    }
    // The stamp at clock time `clockMs`, held within the stamps' range.
    std::uint32_t stampAt(std::int64_t clockMs) const;
    // The first picture's clock time.
    std::int64_t firstPictureClock() const { return clockAt(outline.firstVideoStamp.value_or(outline.startTime)); }
    // Where the recording ends on the clock: its duration after its start,
    // and never before its first picture.
    std::int64_t endClock() const;
    // The last picture's clock time.
    std::int64_t lastPictureClock() const { return clockAt(outline.lastVideoStamp.value_or(outline.startTime)); }
};

}  // namespace halvera::recording_set
