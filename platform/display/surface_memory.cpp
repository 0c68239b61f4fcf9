/*
 * Allocates one buffer for all planes of a surface and fills it with black as its format expresses
 * it. The pitch is worked out first, in the initialiser, and the buffer's size and plane offsets
 * follow from it.
 */
#include "platform/display/surface_memory.h"

#include <algorithm>

namespace halvera::display {
namespace {

constexpr std::uint32_t kPitchAlignment = 32;
constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kNeutralChroma = 128;

std::uint32_t bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Yuy2: return 2;
        case PixelFormat::Rgb32: return 4;
        // For YV12 this counts the luma plane alone; yv12Layout places the chroma planes.
        default: return 1;
    }
}

std::int32_t alignedPitch(PixelFormat format, std::uint32_t width) {
    const std::uint32_t row = width * bytesPerPixel(format);
    // A YUY2 row of 350 pixels takes 700 bytes; (700 + 31) / 32 is 22, so the pitch is 704.
    return static_cast<std::int32_t>((row + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment);
}

}  // namespace

SurfaceMemory::SurfaceMemory(PixelFormat format, std::uint32_t width, std::uint32_t height)
    : pitch_(alignedPitch(format, width)) {
    const std::size_t rows = height;
    if (format == PixelFormat::Yv12) {
        // Each chroma plane keeps a spare row: a picture of odd height has
        // one chroma row fewer than the conversion reads.
        const Yv12Layout layout = yv12Layout(pitch_, height);
        const std::size_t chromaRows = (rows + 1) / 2;
        // U is the last plane, so its end sets the size. Everything starts as chroma, then the
        // luma before vOffset is overwritten.
        bytes_.assign(static_cast<std::size_t>(layout.uOffset) + layout.chromaPitch * chromaRows, kNeutralChroma);
        std::fill_n(bytes_.begin(), static_cast<std::size_t>(layout.vOffset), kBlackLuma);
    } else if (format == PixelFormat::Yuy2) {
        bytes_.resize(static_cast<std::size_t>(pitch_) * rows);
        // YUY2 alternates luma and chroma bytes; the pitch is even, so the pairs come out whole.
        for (std::size_t at = 0; at < bytes_.size(); at += 2) {
            bytes_[at] = kBlackLuma;
            bytes_[at + 1] = kNeutralChroma;
        }
    } else {
        bytes_.assign(static_cast<std::size_t>(pitch_) * rows, 0);
    }
}

}  // namespace halvera::display
