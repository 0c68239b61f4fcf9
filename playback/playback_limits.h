// Fixed sizes and times of the playback loops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvera::playback {

// Bytes of the picture copy kept for snapshots and printing.
inline constexpr std::size_t kFrameImageCapacity = 1'622'016;
// Pause between two presents of the same picture while paused.
inline constexpr std::uint32_t kPauseIntervalMs = 40;
// Pause between two reads that gave no frame (after the last frame, or
// after a damaged one), so that waiting for a seek does not burn a core.
inline constexpr std::uint32_t kEmptyReadWaitMs = 5;
// Step in which the time line moves on while no picture is due (before the
// first picture that can be decoded, or after frames that gave none).
inline constexpr std::uint32_t kPictureDueStepMs = 20;
// Stored frames whose spacing is remembered until their picture is shown: a
// decoder holds at most 16 pictures back.
inline constexpr std::size_t kMaxFramesAwaitingPicture = 64;
// Longest frame spacing honoured before the rate is applied. Time stamps
// that go backwards give deltas close to 2^32 ms, and gaps in a recording
// would otherwise freeze the picture for their whole length.
inline constexpr std::uint32_t kMaxFrameDeltaMs = 1'000;
// Strength passed to the decoder's image enhancement.
inline constexpr std::uint32_t kImageEnhanceStrength = 40;

}  // namespace halvera::playback
