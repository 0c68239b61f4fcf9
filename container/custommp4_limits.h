// Sizes and paces of a recording's sound that every reader of recordings
// shares: the player's audio loop and the tools that report on what it
// will do with a recording.
#pragma once

#include <cstdint>

namespace custommp4 {

// Bytes of the buffer the player reads one stored audio frame into (its
// capacity for the reader). A recording whose audio frames are longer plays
// no sound.
inline constexpr std::uint32_t kAudioFrameBufferSize = 172;
// Recorded sound per millisecond of time stamps: 321 samples every 40 ms.
// A frame lasts its samples at this rate, whatever its delta says: a delta
// also spans the frames lost after it.
inline constexpr double kVoiceSamplesPerStampMs = 321.0 / 40.0;
// Sound missing between two frames for this long or longer is a hole,
// played as silence; less is the stamps' own unevenness.
inline constexpr double kSoundHoleMs = 20;

}  // namespace custommp4
