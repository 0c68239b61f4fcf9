// The texts that playback shows to the user, exactly as the player has
// always shown them (misspellings included).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvera::playback {

inline constexpr std::string_view kOpenFailureCaption = "Failed to load file!";
inline constexpr std::string_view kNoVideoText = "This File Do Not Have Any Video Frame !\n";
inline constexpr std::string_view kNoVideoCaption = "Notice";
inline constexpr std::string_view kPlayButtonPausedText = "Pause";
inline constexpr std::string_view kPlayButtonPlayingText = "Play";

// "Unkown file format! The file path: \r\n\r\n\t\"<path>\"\t\t\r\n"
std::string openFailureText(std::string_view path);

// Told once a run when some pictures are too large to be read.
inline constexpr std::string_view kOversizedFramesCaption = "Notice";
// How many pictures are passed over for their size, and why.
std::string oversizedFramesText(std::uint32_t count);

}  // namespace halvera::playback
