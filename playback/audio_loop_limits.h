// Fixed sizes, times and formats of the audio loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/custommp4_limits.h"

namespace halvera::playback {

// Bytes of the buffer that receives one stored audio frame (its capacity
// for the reader).
inline constexpr std::uint32_t kAudioFrameBufferSize = custommp4::kAudioFrameBufferSize;
// Bytes of a frame handed to the voice decoder: the first bytes of the
// frame buffer.
inline constexpr std::size_t kVoiceFrameBytesDecoded = 168;
// Bytes of the zero-filled area the decoder reads a frame from; room for the
// longest frame it accepts (248 bytes).
inline constexpr std::size_t kVoiceInputAreaSize = 336;
// Samples of 16 bits that the PCM buffer holds.
inline constexpr std::size_t kPcmBufferSamples = 642;
// The voice codec of the recordings: IMA ADPCM.
inline constexpr std::int16_t kVoiceCodecImaAdpcm = 35;
// The sound format given to the audio output.
inline constexpr std::int16_t kPcmBitsPerSample = 16;
inline constexpr std::int32_t kPcmSampleRate = 8'000;
// Pause after writing a frame that gave samples: about the length of a
// 168-byte frame (321 samples, 40.125 ms).
inline constexpr std::uint32_t kAudioFramePacingMs = 40;

}  // namespace halvera::playback

namespace halvera::playback {

// ---- Keeping the sound in step with the picture. ----
// Recorded sound per millisecond of time stamps: 321 samples every 40 ms.
inline constexpr double kVoiceSamplesPerStampMs = custommp4::kVoiceSamplesPerStampMs;
// The device's pace: 8000 samples a second.
inline constexpr double kDeviceSamplesPerMs = 8.0;
// Device samples per recorded sample when the device keeps the stamps' time.
inline constexpr double kStampPlaybackRatio = kDeviceSamplesPerMs / kVoiceSamplesPerStampMs;
// How far the pace may move from the stamps' rate: no one hears 2%. A
// device further off than that is kept in step by jumps instead.
inline constexpr double kPlaybackRatioBand = 0.02;
// How much the pace may move per frame: 0.02% a frame, 0.5% a second, a
// glide rather than a step.
inline constexpr double kPlaybackRatioStep = 0.0002;
// How strongly the estimate of the device's clock follows an offset that
// stays (per second squared), and how strongly the pace answers the offset
// itself (per second), within a narrow band of its own. For the first
// seconds of a run the gains are higher, so that a device a little off is
// learnt before anyone listens for the pitch; they fall to the slow ones
// with this time constant.
inline constexpr double kClockEstimateGain = 0.01;
inline constexpr double kOffsetGainPerSecond = 0.2;
inline constexpr double kLearningClockEstimateGain = 0.1;
inline constexpr double kLearningOffsetGainPerSecond = 1.0;
inline constexpr double kSteeringLearnSeconds = 3.0;
inline constexpr double kOffsetCorrectionBand = 0.015;
// Weight of a new offset in the smoothed offset, per frame.
inline constexpr double kOffsetSmoothing = 0.1;
// Sound queued ahead of what is heard, in milliseconds of stamps: enough to
// ride out a late wake-up, little enough to answer pause and seek at once.
// What is ahead includes the device's buffers: the one it took last and, on
// average, half of the one it is playing (about 48 ms at 8000 Hz),
// so some 70 ms wait in the queue itself.
inline constexpr double kAudioQueueTargetMs = 136;
// For the first seconds after the sound starts over (start, seek, resume
// after a jump) the queue is kept longer: that is when the video loop and
// the decoder are busiest, and a late wake-up would leave the device dry.
inline constexpr double kAudioQueueStartMs = 240;
inline constexpr std::uint32_t kAudioQueueStartSpanMs = 3'000;
// Longest single wait while the device takes sound or the picture moves.
inline constexpr std::uint32_t kAudioQueuePollMs = 5;
// Sound and picture further apart than this (smoothed, or at a resume) are
// put in step by a jump: frames dropped when the sound is late, silence
// when it is early.
inline constexpr double kResyncOffsetMs = 120;
// Sound missing between two frames for this long or longer is a hole,
// played as silence.
inline constexpr double kHoleMs = custommp4::kSoundHoleMs;
// A frame starting this much before the picture is dropped while getting in step.
inline constexpr double kLateFrameMs = 40;
// The picture counts as near the sound when it lies within this of it; after
// a seek the picture may still stand at the old place for a moment.
inline constexpr double kPictureNearMs = 1000;
// Longest wait for the picture to come near the sound; then the sound plays on alone.
inline constexpr std::uint32_t kPictureWaitMs = 1000;
// The picture's stamp moves on with the clock between two pictures, by at most one frame.
inline constexpr std::uint32_t kPictureFrameMs = 40;
// A device that takes nothing for this long while the loop waits for room
// is said to have stalled.
inline constexpr std::uint32_t kDeviceStallMs = 100;
// A device left with nothing to play for this long between two writes is
// said to have underrun.
inline constexpr double kUnderrunMs = 5;

}  // namespace halvera::playback
