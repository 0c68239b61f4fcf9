/*
 * Computes the page width in dots, then fits the picture by width first and by height only if it
 * runs too long.
 */
#include "video/print_placement.h"

namespace halvera::video {

std::int32_t printPageWidth(std::int32_t printableWidthMm, std::int32_t dotsPerInch) {
    // The factor is 1 / 25.4: 210 mm at 600 dots per inch gives 4960.
    return static_cast<std::int32_t>(printableWidthMm * dotsPerInch * 0.03937007874015748);
}

PrintPlacement placePrintedPicture(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t pictureWidth,
                                   std::int32_t pictureHeight) {
    PrintPlacement place;
    place.left = pageWidth / 16;
    place.top = pageWidth / 16;
    place.width = 7 * pageWidth / 8;
    // Returns with height 0 before the divisions by the picture's sides.
    if (pictureWidth <= 0 || pictureHeight <= 0) return place;
    place.height = static_cast<std::int32_t>(std::int64_t{place.width} * pictureHeight / pictureWidth);

    // For a 4960 x 3000 page and a 352 x 288 picture, the height of 3550 exceeds the room of 2380,
    // so the width becomes 2908 and left 1026.
    const std::int32_t room = pageHeight - 2 * place.top;
    if (pageHeight <= 0 || room <= 0 || place.height <= room) return place;
    place.height = room;
    place.width = static_cast<std::int32_t>(std::int64_t{room} * pictureWidth / pictureHeight);
    place.left = (pageWidth - place.width) / 2;
    return place;
}

}  // namespace halvera::video
