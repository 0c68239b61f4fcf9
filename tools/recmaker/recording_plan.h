// Lays out frames of a whole recording into segments with time stamps: video
// frames at a fixed frame rate, audio frames back to back at 8000 Hz. A plan
// can shape the recording as recorders write theirs: a time line that starts
// late, video that starts between key frames, holes in the sound and a gap
// in the time line, and segments that begin where a recorder's settings
// changed.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"

namespace halvera::recmaker {

// Audio frames left out of a recording, as a recorder loses them: `count`
// frames from the frame numbered `first` (counted before anything is left out).
struct AudioHole {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct RecordingPlan {
    std::uint16_t width = 352;
    std::uint16_t height = 288;
    double framesPerSecond = 25.0;
    std::uint32_t startMs = 0;
    std::uint32_t framesPerSegment = 0;  // 0: one segment for everything
    // Video frame numbers (counted before skippedVideoFrames) at which a new
    // segment begins, such as where the stream's picture size changes;
    // framesPerSegment then counts again from each of them.
    std::vector<std::uint32_t> segmentBreaks;
    std::uint32_t audioFrameSize = 168;
    std::uint32_t creationTime = 0;  // seconds since 1970, UTC
    // Video frames left out at the start, with their times: the video then
    // starts between key frames while the sound starts at startMs.
    std::uint32_t skippedVideoFrames = 0;
    std::vector<AudioHole> audioHoles;
    // Frames (of both streams) stamped at or after gapAtMs are stamped
    // gapMs later: a gap in the recorder's time line.
    std::uint32_t gapAtMs = 0;
    std::uint32_t gapMs = 0;
};

// A recording of the given access units and voice frames. Each segment ends
// where the next begins; the last ends one frame interval after its last
// frame, whichever stream that is.
Recording planRecording(const RecordingPlan& plan, const std::vector<AccessUnit>& video,
                        const std::vector<std::vector<std::uint8_t>>& audio);

}  // namespace halvera::recmaker
