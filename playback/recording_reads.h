// The loops' calls into the container, with its answers turned into
// Outcomes once: a frame read tells the end of a stream from a frame
// passed over, and a seek tells whether it moved. The container's plain
// queries (duration, size, start) have no failure to translate.
#pragma once

#include <cstdint>
#include <span>

#include "container/custommp4.h"
#include "playback/outcome.h"

namespace halvera::playback {

struct FrameRead {
    Outcome outcome = Outcome::End;  // Done, End or Damaged
    std::uint32_t bytes = 0;         // of the frame, when Done
    std::uint32_t timeStamp = 0;     // of the frame, also when Damaged
    std::uint32_t delta = 0;         // to the next frame, also when Damaged
    std::uint8_t frameType = 0;      // video only
};

// The next frame of the stream in stored order, into `buffer`.
FrameRead readVideoFrame(CustomMp4File* file, std::span<std::uint8_t> buffer);
FrameRead readAudioFrame(CustomMp4File* file, std::span<std::uint8_t> buffer);

// Both streams to the last key frame at or before `timeStamp`: Done, or
// Failed when the recording has no key frame or an index cannot be read.
Outcome seekToKeyFrameAtOrBefore(CustomMp4File* file, std::uint32_t timeStamp);

// Video frames longer than any reader takes, which every read passes over;
// 0 also when the index cannot tell.
std::uint32_t framesOverBound(CustomMp4File* file);

}  // namespace halvera::playback
