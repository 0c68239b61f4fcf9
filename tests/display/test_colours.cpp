/*
 * Supplies pictures whose colours are known before and after conversion. Each colour pairs its YUV
 * codes with the RGB it should show as; makeBands lays the codes out in planes, and colourNear
 * compares a shown pixel with the RGB, channel by channel.
 */
#include "tests/display/test_colours.h"

#include <cstdlib>

namespace halvera::test {

// Y = 16 + 219 Y', Cb/Cr = 128 + 224 (B' - Y') / 1.772 and (R' - Y') / 1.402.
const TestColour kRed{"red", 81, 90, 240, QColor(255, 0, 0)};
const TestColour kGreen{"green", 145, 54, 34, QColor(0, 255, 0)};
// For blue Y' is 0.114: Y = 16 + 25 = 41, Cb = 128 + 224 * 0.886 / 1.772 = 240, Cr = 128 - 18 =
// 110.
const TestColour kBlue{"blue", 41, 240, 110, QColor(0, 0, 255)};
const TestColour kWhite{"white", 235, 128, 128, QColor(255, 255, 255)};

BandPicture makeBands(std::uint32_t width, std::uint32_t height, const std::vector<TestColour>& colours) {
    BandPicture picture{width, height, {}, {}, {}};
    // Needs at least one colour and no more colours than columns, or this or the later division is
    // by zero. Columns left over go to the last colour.
    const std::uint32_t bandWidth = width / static_cast<std::uint32_t>(colours.size());
    auto colourAt = [&](std::uint32_t x) { return colours[std::min<std::size_t>(x / bandWidth, colours.size() - 1)]; };
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) picture.luma.push_back(colourAt(x).y);
    for (std::uint32_t y = 0; y < height / 2; ++y)
        for (std::uint32_t x = 0; x < width / 2; ++x) {
            // Takes the left pixel of each pair; with even bands the right one has the same
            // colour.
            picture.cb.push_back(colourAt(2 * x).cb);
            picture.cr.push_back(colourAt(2 * x).cr);
        }
    return picture;
}

::testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance) {
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.name().toStdString() << ", expected near "
                                         << expected.name().toStdString();
}

}  // namespace halvera::test
