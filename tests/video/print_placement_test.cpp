// Where the printed picture goes on the page.
#include <gtest/gtest.h>

#include <ostream>

#include "video/print_placement.h"

namespace halvera::video {
namespace {

TEST(PrintPageWidth, IsThePrintableWidthInPrinterPixelsTruncated) {
    EXPECT_EQ(printPageWidth(203, 600), 4795);  // 4795.27
    EXPECT_EQ(printPageWidth(203, 300), 2397);  // 2397.64
    EXPECT_EQ(printPageWidth(254, 100), 1000);
    EXPECT_EQ(printPageWidth(0, 0), 0);  // no printer
}

struct PlacementCase {
    const char* name;
    std::int32_t pageWidth, pageHeight, pictureWidth, pictureHeight;
    PrintPlacement expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class Placement : public testing::TestWithParam<PlacementCase> {};

// The expected values are left, top, width and height, fractions dropped. For 704x576 the width is
// 4195 and the height 4195 * 576 / 704 = 3432. For 288x704 that would be too tall, so the height
// decides: 6779 - 2 * 299 = 6181, width 6181 * 288 / 704 = 2528, left (4795 - 2528) / 2 = 1133.
TEST_P(Placement, PutsThePictureWhereItBelongs) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(placePrintedPicture(c.pageWidth, c.pageHeight, c.pictureWidth, c.pictureHeight), c.expected)
        << c.name;
}

// An A4 page at 600 dpi has about 6779 printable pixels of height.
INSTANTIATE_TEST_SUITE_P(
    Pages, Placement,
    testing::Values(
        PlacementCase{"704x576 on 203 mm at 600 dpi", 4795, 6779, 704, 576, {299, 299, 4195, 3432}},
        PlacementCase{"352x288, same proportions", 4795, 6779, 352, 288, {299, 299, 4195, 3432}},
        PlacementCase{"taller than wide, still fits", 4795, 6779, 576, 704, {299, 299, 4195, 5127}},
        PlacementCase{"ends exactly one margin above the bottom", 4795, 4195 + 598, 1000, 1000, {299, 299, 4195, 4195}},
        PlacementCase{"one pixel too tall, fitted", 4795, 4194 + 598, 1000, 1000, {300, 299, 4194, 4194}},
        PlacementCase{"taller than wide, fitted to the page height", 4795, 6779, 288, 704, {1133, 299, 2528, 6181}},
        PlacementCase{"wide picture on a short page, fitted", 4795, 2000, 704, 576, {1541, 299, 1713, 1402}},
        PlacementCase{"no page height known: never scaled", 4795, 0, 288, 704, {299, 299, 4195, 10254}},
        PlacementCase{"no printer", 0, 0, 704, 576, {0, 0, 0, 0}}));

}  // namespace
}  // namespace halvera::video
