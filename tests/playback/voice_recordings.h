// Recordings with numbered voice frames for the audio loop tests: voice
// frame k decodes to 321 samples that all hold kNumberedFirstSample + k, so
// that a frame written to the audio output tells which frame it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvera::playback::test {

inline constexpr std::int16_t kNumberedFirstSample = 100;
inline constexpr std::int32_t kNumberedVoiceFrames = 100;
inline constexpr std::int32_t kVoiceFramePcmBytes = 642;  // 321 samples

// `count` voice frames, frame k holding 321 samples of kNumberedFirstSample + k
// (a steady level is encoded without loss).
std::vector<std::vector<std::uint8_t>> numberedVoiceFrames(std::int32_t count = kNumberedVoiceFrames);

// The test pattern's 100 frames (0 to 3960 ms, key frames every 2 s,
// segments of 50 frames) with 100 numbered voice frames; duration 4012 ms.
std::string recordingWithNumberedVoice();
// The same with a hole in the sound: frames 30 to 39 (1203 to 1605 ms) left out.
std::string recordingWithVoiceHole();
inline constexpr std::int32_t kVoiceHoleFirst = 30;
inline constexpr std::int32_t kVoiceHoleFrames = 10;
// The pattern's 4 s of pictures with 19 s of numbered voice frames.
std::string recordingWithVoicePastThePictures();
inline constexpr std::int32_t kVoicePastPicturesFrames = 474;
// The same, with the duration cut to 2000 ms: the voice frames after it lie
// beyond the duration.
std::string recordingWithVoiceBeyondItsEnd();
// The same as the first, but frame 3 is one that decodes to no sample and
// frame 5 one that the decoder refuses.
std::string recordingWithEmptyAndRefusedVoiceFrames();
inline constexpr std::int32_t kEmptyVoiceFrame = 3;
inline constexpr std::int32_t kRefusedVoiceFrame = 5;

// The time stamps of a recording's audio frames, in stored order.
std::vector<std::uint32_t> audioTimeStamps(const std::string& path);

// Whether this process holds `path` open.
bool fileIsOpen(const std::string& path);

}  // namespace halvera::playback::test
