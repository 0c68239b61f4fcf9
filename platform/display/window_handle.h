// Identifies a window that pictures can be shown in. Picture windows get
// their handle from the window registry; 0 and all ones name no window.
#pragma once

#include <cstdint>

namespace halvera::display {

using WindowHandle = std::uint32_t;

constexpr WindowHandle kNoWindow = 0;
constexpr WindowHandle kInvalidWindow = 0xFFFFFFFFu;

constexpr bool isUsableWindowHandle(WindowHandle window) { return window != kNoWindow && window != kInvalidWindow; }

}  // namespace halvera::display
