// Makes a 4:2:0 picture smaller and converts it to 32-bit RGB in one pass,
// straight into the target's rows: the picture fitted to a window smaller
// than it, the common case on screen.
//
// The filter is the bilinear one of making smaller: a tent whose half-width
// is the ratio (at least one pixel), on pixel centres (target pixel x sits
// at source (x + 0.5) * ratio - 0.5), its taps clamped at the edges and its
// fixed-point weights summing exactly to one, so that a flat area stays
// exactly its level. Luma and each chroma plane are filtered alike at their
// own sizes: width / 2 by height / 2 source samples to half the target's
// size, rounded up, so that target pixel x, y takes chroma sample x / 2,
// y / 2. A source without chroma samples (one pixel wide or high) is grey.
//
// Each target row is made alone: its source rows blended across the full
// width into a small row buffer, that row filtered to the target's width,
// and luma and chroma rows converted by exactRgb32Row. Only the target's
// rows are ever filtered across, and nothing larger than a row is kept.
// The filter tables are built once per shape and kept between calls; one
// scaler per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display/exact_rgb32_rows.h"
#include "platform/display/picture_colours.h"
#include "platform/display/picture_converter.h"

namespace halvera::display {

// The ways of filtering, all to the same bytes: a sample at a time, and
// many at a time in AVX2 registers where the processor has them.
enum class FittedKernel { Plain, Avx2 };

// Those this build and processor have, the fastest last.
std::vector<FittedKernel> fittedKernels();

// One plane's filter from `sourceWidth` x `sourceHeight` samples to
// `targetWidth` x `targetHeight`, a target row at a time.
class FittedPlaneScaler {
public:
    // Builds the tables unless they are for this shape already. Every side
    // at least 1; a target larger than the source is blended between its
    // two nearest samples.
    void prepare(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                 std::uint32_t targetHeight);

    // Target row `y` (targetWidth bytes) of the plane at `plane`, rows of
    // `pitch` bytes, into `out`.
    void scaleRow(FittedKernel kernel, const std::uint8_t* plane, std::ptrdiff_t pitch, std::uint32_t y,
                  std::uint8_t* out);

    std::uint32_t targetWidth() const { return targetWidth_; }

    // Fixed-point ones of the weights: across (signed 16-bit) and down
    // (unsigned 16-bit, a lone tap being a plain copy of its row).
    static constexpr int kAcrossBits = 14;
    static constexpr int kDownBits = 16;

private:
    // Target row y blends `count` source rows from `firstRow`, their
    // weights from downWeights_[firstWeight].
    struct DownTaps {
        std::uint32_t firstRow;
        std::uint32_t count;
        std::uint32_t firstWeight;
    };

    void blendDown(FittedKernel kernel, const std::uint8_t* plane, std::ptrdiff_t pitch, std::uint32_t y);
    void filterAcross(FittedKernel kernel, std::uint8_t* out) const;
    void buildBlocks();

    std::uint32_t sourceWidth_ = 0;
    std::uint32_t sourceHeight_ = 0;
    std::uint32_t targetWidth_ = 0;
    std::uint32_t targetHeight_ = 0;
    std::vector<DownTaps> down_;
    std::vector<std::uint16_t> downWeights_;
    std::vector<const std::uint8_t*> downRows_;  // the rows being blended
    // Across: every target sample has acrossTaps_ (an even number of) taps
    // from acrossFirst_[x] on, weights acrossWeights_[x * acrossTaps_ + k].
    std::uint32_t acrossTaps_ = 0;
    std::vector<std::uint32_t> acrossFirst_;
    std::vector<std::int16_t> acrossWeights_;
    // Blocks of eight target samples across, four in each 128-bit half:
    // each half reads 16 bytes of the blended row from its window, picks
    // its tap pairs by shuffles and weighs them, a pair of taps at a time.
    // Per block two windows and whether its taps lie within them, and per
    // block and tap pair 32 shuffle bytes and 16 weights.
    std::vector<std::uint32_t> blockWindows_;
    std::vector<std::uint8_t> blockFits_;
    std::vector<std::uint8_t> blockShuffles_;
    std::vector<std::int16_t> blockWeights_;
    std::vector<std::uint8_t> blended_;  // one blended row and zeros after it
};

class FittedScaler {
public:
    // True when this scaler makes `source` into `target`: neither side
    // larger, neither empty.
    static bool handles(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                        std::uint32_t targetHeight);

    // `picture` at `targetWidth` x `targetHeight` as 32-bit pixels
    // 0xffRRGGBB in rows of `pitch` bytes at `target`; false unless handled.
    bool toRgb32(const Yuv420Planes& picture, PictureColours colours, std::uint32_t targetWidth,
                 std::uint32_t targetHeight, std::uint8_t* target, std::ptrdiff_t pitch);
    // The same with `kernel`, one of fittedKernels().
    bool toRgb32With(FittedKernel kernel, const Yuv420Planes& picture, PictureColours colours,
                     std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint8_t* target,
                     std::ptrdiff_t pitch);

private:
    FittedPlaneScaler luma_;
    FittedPlaneScaler chroma_;  // both chroma planes, one after the other
    std::vector<std::uint8_t> rows_;  // a scaled luma row and its chroma rows
    ExactRgbCoefficients coefficients_;
    std::optional<PictureColours> coefficientColours_;
};

}  // namespace halvera::display
