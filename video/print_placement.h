// Where a printed picture goes on the page, in printer pixels from the top
// left corner of the printable area.
#pragma once

#include <cstdint>

namespace halvera::video {

struct PrintPlacement {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const PrintPlacement&, const PrintPlacement&) = default;
};

// The page width P in printer pixels: the printable width in millimetres
// times the dots per inch over 25.4, truncated.
std::int32_t printPageWidth(std::int32_t printableWidthMm, std::int32_t dotsPerInch);

// Margins of P / 16 at the left and top, a width of 7P / 8 and the height
// that keeps the picture's proportions. A picture that would then run past
// the printable height less the same margin at the bottom is scaled down to
// end there, keeping its proportions, and centred across the page. With no
// page height known (0 or less) the picture is never scaled down.
PrintPlacement placePrintedPicture(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t pictureWidth,
                                   std::int32_t pictureHeight);

}  // namespace halvera::video
