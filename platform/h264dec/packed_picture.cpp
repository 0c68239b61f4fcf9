/*
 * Copies a decoder frame, whose rows may be padded, into three gapless planes, growing the buffers
 * first when they are too small.
 */
#include "platform/h264dec/packed_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace halvera::h264dec {
namespace {

void growTo(std::vector<std::uint8_t>& plane, std::size_t bytes) {
    if (plane.size() < bytes) plane.resize(bytes, 0);
}

void copyRows(std::uint8_t* destination, const std::uint8_t* source, int sourcePitch, std::size_t rowBytes,
              std::size_t rows) {
    // Equal pitch means no gaps, so the plane is one block. A negative pitch becomes a huge value
    // in this cast and takes the row loop.
    if (static_cast<std::size_t>(sourcePitch) == rowBytes) {
        std::memcpy(destination, source, rowBytes * rows);
        return;
    }
    for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(destination, source, rowBytes);
        destination += rowBytes;
        source += sourcePitch;
    }
}

}  // namespace

void PackedPicture::reserve(std::uint32_t width, std::uint32_t height) {
    // Widened before multiplying, so the product is not cut to 32 bits. 1920 x 1080 gives 2073600
    // luma bytes and 518400 per chroma plane.
    const std::size_t lumaBytes = std::size_t{width} * height;
    growTo(luma_, lumaBytes);
    growTo(cb_, lumaBytes / 4);
    growTo(cr_, lumaBytes / 4);
}

void PackedPicture::pack(const AVFrame& frame) {
    const auto width = static_cast<std::size_t>(frame.width);
    const auto height = static_cast<std::size_t>(frame.height);
    // Must precede the data() calls below, since growing can move a plane.
    reserve(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    copyRows(luma_.data(), frame.data[0], frame.linesize[0], width, height);
    copyRows(cb_.data(), frame.data[1], frame.linesize[1], width / 2, height / 2);
    copyRows(cr_.data(), frame.data[2], frame.linesize[2], width / 2, height / 2);
}

}  // namespace halvera::h264dec
