// The pixel format of the off-screen surface that pictures are shown
// through: the video loop asks for one, the presenter below makes it.
#pragma once

#include <cstdint>

namespace halvera::playback {

enum class SurfaceFormat : std::int32_t { Yuy2 = 0, Rgb32 = 1, Yv12 = 2 };

}  // namespace halvera::playback
