// The texts that playback shows to the user, exactly as the player has
// always shown them (misspellings included).
#pragma once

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

}  // namespace halvera::playback
