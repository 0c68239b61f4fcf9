#include "video/yv12_picture_copy.h"

#include <cstring>

namespace halvera::video {
namespace {

// Copies `rows` rows and returns where the destination ended. Until a row
// is found that differs (`changed` set), each row is compared first and left
// alone when it holds the source's bytes already; after that rows are just
// copied.
std::uint8_t* copyRows(std::uint8_t* destination, std::int32_t pitch, const std::uint8_t* source,
                       std::int32_t sourceStep, std::uint32_t rowBytes, std::uint32_t rows, bool& changed) {
    for (std::uint32_t row = 0; row < rows; ++row) {
        if (changed || std::memcmp(destination, source, rowBytes) != 0) {
            std::memcpy(destination, source, rowBytes);
            changed = true;
        }
        destination += pitch;
        source += sourceStep;
    }
    return destination;
}

}  // namespace

bool copyPictureToYv12(const PlanarPicture& picture, const display::SurfaceDescription& surface) {
    const std::int32_t chromaPitch = surface.pitch / 2;
    const std::uint32_t chromaRows = surface.height / 2;
    bool changed = false;
    std::uint8_t* at =
        copyRows(surface.memory, surface.pitch, picture.luma, picture.lumaPitch, surface.width, surface.height, changed);
    at = copyRows(at, chromaPitch, picture.firstChroma, picture.chromaPitch, surface.width / 2, chromaRows, changed);
    copyRows(at, chromaPitch, picture.secondChroma, picture.chromaPitch, surface.width / 2, chromaRows, changed);
    return changed;
}

}  // namespace halvera::video
