// Draws a time of day ("2027-01-15 08:00:05.960") into a picture's planes:
// white figures of a 5x7 dot font on a black box, in the picture's lower
// left corner, scaled to about a fortieth of the picture's height.
#pragma once

#include <cstdint>
#include <string_view>

namespace halvera::exporter {

struct PlanarPicture {
    std::uint8_t* luma = nullptr;
    int lumaStride = 0;
    std::uint8_t* cb = nullptr;
    std::uint8_t* cr = nullptr;
    int chromaStride = 0;  // 4:2:0: chroma planes of half the width and height
    int width = 0;
    int height = 0;
};

// Draws the digits, '-', ':', '.' and spaces of `text`; other characters
// are left blank.
void drawTimeStamp(const PlanarPicture& picture, std::string_view text);

}  // namespace halvera::exporter
