// Fixed sizes, times and formats of the audio loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvera::playback {

// Bytes of the buffer that receives one stored audio frame (its capacity
// for the reader).
inline constexpr std::uint32_t kAudioFrameBufferSize = 172;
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
