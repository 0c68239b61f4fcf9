// Copies a 4:2:0 picture into a locked YV12 surface, row by row: the luma
// plane, then the first chroma plane into the surface's V plane right after
// it, then the second chroma plane into its U plane.
#pragma once

#include <cstdint>

#include "platform/display/display_types.h"

namespace halvera::video {

struct PlanarPicture {
    const std::uint8_t* luma;
    const std::uint8_t* firstChroma;
    const std::uint8_t* secondChroma;
    std::int32_t lumaPitch;    // bytes from one luma row to the next
    std::int32_t chromaPitch;  // the same in both chroma planes
};

// Copies the surface's height of luma rows and half that (rounded down) of
// rows of each chroma plane, each row as wide as the surface (half for
// chroma). True when the surface's bytes changed, false when it held that
// picture already.
bool copyPictureToYv12(const PlanarPicture& picture, const display::SurfaceDescription& surface);

}  // namespace halvera::video
