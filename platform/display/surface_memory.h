// The memory of an off-screen surface: rows of a pitch aligned to 32 bytes,
// laid out as its pixel format wants, starting black.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/display_types.h"

namespace halvera::display {

class SurfaceMemory {
public:
    SurfaceMemory(PixelFormat format, std::uint32_t width, std::uint32_t height);

    std::int32_t pitch() const { return pitch_; }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::int32_t pitch_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace halvera::display
