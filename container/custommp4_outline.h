// A recording's outline: what its header objects, its segment chain and the
// first and last records of its video index say, read without loading any
// index table. Reading one costs a few small reads, so a folder of hundreds
// of recordings can be ordered and laid on a time line before any of them
// is opened for its frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace custommp4 {

struct RecordingOutline {
    std::uint32_t creationTime = 0;  // seconds since 1970, as the header stores it
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t startTime = 0;  // the first segment's start: where the time line begins
    std::uint32_t duration = 0;   // as custommp4_get_duration gives it
    std::uint32_t segmentCount = 0;  // accepted segments
    std::uint32_t videoFrames = 0;
    std::uint32_t audioFrames = 0;
    // Time stamps of the first and the last video frame in chain order;
    // nothing when the recording has no video frame or the record cannot
    // be read.
    std::optional<std::uint32_t> firstVideoStamp;
    std::optional<std::uint32_t> lastVideoStamp;
    // The segment chain ended before the count its header gives.
    bool chainBroken = false;
};

// The outline of the recording at `path`; nothing when custommp4_open would
// refuse its header objects or its first segment (the same line is
// printed). A recording whose index tables are damaged still has an outline:
// only opening it for its frames finds that out.
std::optional<RecordingOutline> readRecordingOutline(const std::string& path);

}  // namespace custommp4
