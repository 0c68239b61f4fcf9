// The window's own texts, used exactly as the player has always shown them.
#pragma once

#include <string_view>

namespace halvera::ui {

// The Play button's captions set by the Play/Pause command.
inline constexpr std::string_view kPlayPausePausedCaption = "||";
inline constexpr std::string_view kPlayPauseResumedCaption = ">";

// The open dialog.
inline constexpr std::string_view kOpenFilterText = "Support File(*.ifv)";
inline constexpr std::string_view kOpenFilterPattern = "*.ifv";
inline constexpr std::string_view kOpenDefaultExtension = "ifv";

// The file information box.
inline constexpr std::string_view kFileInfoCaption = "File Info";
inline constexpr std::string_view kFileInfoYes = "Yes";
inline constexpr std::string_view kFileInfoNo = "No";

// The About box (dialog 100).
inline constexpr std::string_view kAboutCaption = "关于 Halvera";
inline constexpr std::string_view kAboutVersionText = "Halvera " HALVERA_VERSION " 版";
inline constexpr std::string_view kAboutButtonText = "确定";

}  // namespace halvera::ui
