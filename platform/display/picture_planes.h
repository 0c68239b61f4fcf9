// A 4:2:0 picture as three planes with their pitches, handed on by
// reference: while `keeper` is held the planes stay as they are, so the
// picture can be shown and kept without copying its bytes. Without a
// keeper the planes are the caller's and valid only during the call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace halvera::display {

struct PicturePlanes {
    const std::uint8_t* luma = nullptr;
    const std::uint8_t* cr = nullptr;
    const std::uint8_t* cb = nullptr;
    std::int32_t lumaPitch = 0;    // bytes from one luma row to the next
    std::int32_t chromaPitch = 0;  // the same in both chroma planes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // How much wider than high each sample is (1 for square samples).
    double sampleAspect = 1;
    std::shared_ptr<const void> keeper;

    bool hasPlanes() const { return luma && cr && cb; }
    // The bytes three such planes take, padding included: each chroma
    // plane has half the rows.
    static constexpr std::size_t bytesFor(std::size_t lumaPitch, std::size_t chromaPitch, std::size_t height) {
        return lumaPitch * height + 2 * chromaPitch * ((height + 1) / 2);
    }
    std::size_t bytes() const {
        return bytesFor(static_cast<std::size_t>(std::max(lumaPitch, 0)),
                        static_cast<std::size_t>(std::max(chromaPitch, 0)), height);
    }
    // The same planes held by the same keeper: the same picture.
    bool isSamePicture(const PicturePlanes& other) const {
        return keeper && keeper == other.keeper && luma == other.luma && cr == other.cr && cb == other.cb;
    }
};

}  // namespace halvera::display
