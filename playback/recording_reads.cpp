/*
 * Turns the container's numeric answers into Outcomes. Both frame readers keep one order: ask
 * whether a frame is left, read, then let outcomeOfRead weigh the byte count against that earlier
 * answer. Nothing is kept here between calls, so the caller's handle carries all state.
 */
#include "playback/recording_reads.h"

namespace halvera::playback {
namespace {

// A read of 0 bytes is the end when no frame was left before it, else a
// frame the container passed over.
Outcome outcomeOfRead(std::uint32_t bytes, bool frameWasLeft) {
    if (bytes != 0) return Outcome::Done;
    return frameWasLeft ? Outcome::Damaged : Outcome::End;
}

}  // namespace

FrameRead readVideoFrame(CustomMp4File* file, std::span<std::uint8_t> buffer) {
    FrameRead read;
    // Asked before the read: asked afterwards, a last frame that was passed over would look like
    // the plain end of the stream.
    const bool left = custommp4_video_frame_left(file) != 0;
    read.bytes = custommp4_read_video_frame(file, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                            &read.timeStamp, &read.delta, &read.frameType);
    read.outcome = outcomeOfRead(read.bytes, left);
    return read;
}

FrameRead readAudioFrame(CustomMp4File* file, std::span<std::uint8_t> buffer) {
    FrameRead read;
    const bool left = custommp4_audio_frame_left(file) != 0;
    read.bytes = custommp4_read_audio_frame(file, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                            &read.timeStamp, &read.delta);
    read.outcome = outcomeOfRead(read.bytes, left);
    return read;
}

Outcome seekToKeyFrameAtOrBefore(CustomMp4File* file, std::uint32_t timeStamp) {
    return custommp4_seek_to_key_frame_at_or_before(file, timeStamp) == 1 ? Outcome::Done : Outcome::Failed;
}

std::uint32_t framesOverBound(CustomMp4File* file) {
    CustomMp4VideoFrameLengths lengths{};
    // The lengths count only after an answer of 1.
    return custommp4_get_video_frame_lengths(file, &lengths) == 1 ? lengths.over_bound : 0;
}

}  // namespace halvera::playback
