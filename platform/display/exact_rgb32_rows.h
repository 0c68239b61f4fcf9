// The exact conversion of 4:2:0 rows to 32-bit pixels 0xffRRGGBB, in the
// integer arithmetic of libswscale's exact path (its general scaler, with
// nearest-neighbour filtering and accurate rounding, to planar RGB), so
// that it writes the very bytes that path gives, straight into the image
// shown and many pixels at a time (sixteen a step, in AVX2 registers where
// the processor has them, else SSE2 ones). The coefficients are made from
// libswscale's own matrix tables the way libswscale makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/picture_colours.h"

namespace halvera::display {

struct ExactRgbCoefficients {
    std::int32_t luma = 0;         // per luma code
    std::int32_t crToRed = 0;      // per chroma step from 128
    std::int32_t crToGreen = 0;
    std::int32_t cbToGreen = 0;
    std::int32_t cbToBlue = 0;
    std::uint32_t offset = 0;      // added to every channel, with the rounding
};

ExactRgbCoefficients exactRgbCoefficients(PictureColours colours);

// Pixels [0, width) of one row: pixel x takes luma[x] and chroma sample
// cb[x / 2], cr[x / 2]. With the fastest kernel this processor has.
void exactRgb32Row(const ExactRgbCoefficients& coefficients, const std::uint8_t* luma, const std::uint8_t* cb,
                   const std::uint8_t* cr, std::uint32_t width, std::uint8_t* target);

// The ways of doing it, all to the same bytes: a pixel at a time, and
// sixteen at a time in SSE2 or AVX2 registers.
enum class ExactRowKernel { Plain, Sse2, Avx2 };

// Those this build and processor have, the fastest last.
std::vector<ExactRowKernel> exactRowKernels();

// exactRgb32Row with `kernel`, one of exactRowKernels().
void exactRgb32RowWith(ExactRowKernel kernel, const ExactRgbCoefficients& coefficients, const std::uint8_t* luma,
                       const std::uint8_t* cb, const std::uint8_t* cr, std::uint32_t width, std::uint8_t* target);

}  // namespace halvera::display
