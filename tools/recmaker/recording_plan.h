// Lays out frames of a whole recording into segments with time stamps: video
// frames at a fixed frame rate, audio frames back to back at 8000 Hz.
#pragma once

#include <cstdint>
#include <vector>

#include "h264_access_units.h"
#include "recording_maker.h"

namespace halvera::recmaker {

struct RecordingPlan {
    std::uint16_t width = 352;
    std::uint16_t height = 288;
    double framesPerSecond = 25.0;
    std::uint32_t startMs = 0;
    std::uint32_t framesPerSegment = 0;  // 0: one segment for everything
    std::uint32_t audioFrameSize = 168;
};

// Samples that one stored voice frame of `frameSize` bytes decodes to.
std::uint32_t samplesPerVoiceFrame(std::uint32_t frameSize);

// A recording of the given access units and voice frames. Each segment ends
// where the next begins; the last ends one frame interval after its last
// frame, whichever stream that is.
Recording planRecording(const RecordingPlan& plan, const std::vector<AccessUnit>& video,
                        const std::vector<std::vector<std::uint8_t>>& audio);

}  // namespace halvera::recmaker
