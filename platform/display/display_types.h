// Results, pixel formats, rectangles and the lock description of the
// display layer.
#pragma once

#include <cstdint>

#include "platform/display/picture_colours.h"

namespace halvera::display {

enum class DisplayResult {
    Ok,
    SurfaceLost,     // the surface's memory went away; restore it
    SurfaceBusy,     // locked already, or locked while a blit wants it
    InvalidRequest,  // a size, format, rectangle or window that cannot be used
    Failed,          // anything else
};

enum class PixelFormat {
    None,   // no pixel format chosen: off-screen surfaces cannot be made
    Yuy2,   // packed 4:2:2, 16 bits per pixel
    Rgb32,  // 32 bits per pixel, red 0x00FF0000, green 0x0000FF00, blue 0x000000FF
    Yv12,   // planar 4:2:0: luma, then V, then U at half the width, height and pitch
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// Filled by a lock: the surface's size, the bytes from one row to the next,
// the start of its memory (of the luma plane for YV12) and how its YUV
// values read as colours.
struct SurfaceDescription {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t pitch = 0;
    std::uint8_t* memory = nullptr;
    PixelFormat format = PixelFormat::None;
    PictureColours colours;
};

// Where the planes of a YV12 surface lie: the V plane follows the luma
// plane's `height` rows, the U plane follows the V plane's `height / 2` rows;
// both chroma planes use half the pitch.
struct Yv12Layout {
    std::int64_t vOffset;
    std::int64_t uOffset;
    std::int32_t chromaPitch;
};

constexpr Yv12Layout yv12Layout(std::int32_t pitch, std::uint32_t height) {
    const std::int64_t lumaBytes = std::int64_t{pitch} * height;
    const std::int32_t chromaPitch = pitch / 2;
    return {lumaBytes, lumaBytes + std::int64_t{chromaPitch} * (height / 2), chromaPitch};
}

}  // namespace halvera::display
