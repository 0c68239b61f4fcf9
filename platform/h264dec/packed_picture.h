// Tightly packed 4:2:0 planes: luma rows of exactly `width` bytes, chroma
// rows of exactly `width / 2` bytes, `height / 2` chroma rows. The buffers
// only grow, so plane addresses stay put from one picture to the next.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
struct AVFrame;
}

namespace halvera::h264dec {

class PackedPicture {
public:
    // Makes room for pictures up to this size without reallocating; the
    // extra bytes stay zero, so a reader that assumes a slightly larger
    // picture of the same macroblock size never reads past the buffers.
    void reserve(std::uint32_t width, std::uint32_t height);

    // Copies the three planes of a decoded 8-bit 4:2:0 frame.
    void pack(const AVFrame& frame);

    std::uint8_t* luma() { return luma_.data(); }
    std::uint8_t* cb() { return cb_.data(); }
    std::uint8_t* cr() { return cr_.data(); }

private:
    std::vector<std::uint8_t> luma_;
    std::vector<std::uint8_t> cb_;
    std::vector<std::uint8_t> cr_;
};

}  // namespace halvera::h264dec
