// Colours known both as studio-range BT.601 YUV and as RGB, for pictures
// whose shown pixels a test can check.
#pragma once

#include <QColor>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace halvera::test {

struct TestColour {
    const char* name;
    std::uint8_t y, cb, cr;
    QColor rgb;
};

extern const TestColour kRed;
extern const TestColour kGreen;
extern const TestColour kBlue;
extern const TestColour kWhite;

// A 4:2:0 picture (tightly packed planes) of vertical bands of equal width,
// one per colour, from left to right; the band widths are even.
struct BandPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> luma, cb, cr;
};
BandPicture makeBands(std::uint32_t width, std::uint32_t height, const std::vector<TestColour>& colours);

// Every channel within `tolerance` of the expected colour.
::testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance = 10);

}  // namespace halvera::test
