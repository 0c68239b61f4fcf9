// The colour conversion of 4:2:0 pictures that the screen and snapshots
// share: the matrix and range it is given, the chroma sample each pixel
// takes, odd sizes, and the pictures it refuses.
//
// Expected colours are worked out by hand from the matrices' definitions
// (E'R = E'Y + 2(1 - Kr) E'Cr, E'B = E'Y + 2(1 - Kb) E'Cb, E'G from E'Y;
// limited range: E'Y = (Y - 16) / 219, E'Cx = (Cx - 128) / 224; full range:
// E'Y = Y / 255, E'Cx = (Cx - 128) / 255), then x 255, rounded and clamped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/picture_converter.h"

namespace halvera::display {
namespace {

struct Rgb {
    int red, green, blue;
};

::testing::AssertionResult within(Rgb actual, Rgb expected, int tolerance) {
    if (std::abs(actual.red - expected.red) <= tolerance && std::abs(actual.green - expected.green) <= tolerance &&
        std::abs(actual.blue - expected.blue) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.red << ", " << actual.green << ", " << actual.blue
                                         << "), expected (" << expected.red << ", " << expected.green << ", "
                                         << expected.blue << ") +-" << tolerance;
}

struct Codes {
    std::uint8_t y, cb, cr;
};

// A picture in tightly packed planes; chroma (width / 2) x (height / 2),
// never without a plane (a picture one pixel wide has a plane of no
// samples, which is still given).
struct Picture {
    std::uint32_t width, height;
    std::vector<std::uint8_t> luma, cb, cr;

    Picture(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), luma(std::size_t{w} * h, 0), cb(chromaBytes(w, h), 128), cr(chromaBytes(w, h), 128) {}

    static std::size_t chromaBytes(std::uint32_t w, std::uint32_t h) {
        return std::max<std::size_t>(std::size_t{w / 2} * (h / 2), 1);
    }

    // Gives chroma sample (cx, cy) these codes and its 2 x 2 pixels their luma.
    void setBlock(std::uint32_t cx, std::uint32_t cy, Codes codes) {
        cb[cy * (width / 2) + cx] = codes.cb;
        cr[cy * (width / 2) + cx] = codes.cr;
        for (std::uint32_t y = 2 * cy; y < 2 * cy + 2 && y < height; ++y)
            for (std::uint32_t x = 2 * cx; x < 2 * cx + 2 && x < width; ++x) luma[y * width + x] = codes.y;
    }

    Yuv420Planes planes() const {
        return {luma.data(), cb.data(), cr.data(), static_cast<std::int32_t>(width),
                static_cast<std::int32_t>(width / 2), width, height};
    }
};

Rgb pixelAt(const PlanarRgb& rgb, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = y * rgb.pitch + x;
    return {rgb.red[at], rgb.green[at], rgb.blue[at]};
}

// BT.601 studio-range codes of 100% red, green and blue.
constexpr Codes kRed601{81, 90, 240};
constexpr Codes kGreen601{145, 54, 34};
constexpr Codes kBlue601{41, 240, 110};

struct ReadingCase {
    const char* name;
    PictureColours colours;
    Rgb red, green;  // how the codes of kRed601 and kGreen601 read
};

void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }

class ColourReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ColourReading, ReadsTheCodesWithTheMatrixAndRangeGiven) {
    const ReadingCase& c = GetParam();
    Picture picture(4, 2);
    picture.setBlock(0, 0, kRed601);
    picture.setBlock(1, 0, kGreen601);
    PictureConverter converter;
    const PlanarRgb rgb = converter.toPlanarRgb(picture.planes(), c.colours);
    ASSERT_NE(rgb.red, nullptr);
    ASSERT_EQ(rgb.width, 4u);
    ASSERT_EQ(rgb.height, 2u);
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_TRUE(within(pixelAt(rgb, 1, y), c.red, 1)) << "row " << y;
        EXPECT_TRUE(within(pixelAt(rgb, 2, y), c.green, 1)) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ColourReading,
    ::testing::Values(ReadingCase{"Bt601Limited", {}, {254, 0, 0}, {0, 255, 1}},
                      ReadingCase{"Bt709Limited", {ColourMatrix::Bt709, ColourRange::Limited}, {255, 24, 0}, {0, 216, 0}},
                      ReadingCase{"Bt601Full", {ColourMatrix::Bt601, ColourRange::Full}, {238, 14, 14}, {13, 238, 14}},
                      ReadingCase{"Bt709Full", {ColourMatrix::Bt709, ColourRange::Full}, {255, 36, 10}, {0, 203, 8}}),
    [](const ::testing::TestParamInfo<ReadingCase>& param) { return std::string(param.param.name); });

TEST(ColourReading, FollowsAChangeOfDescriptionBetweenPictures) {
    Picture picture(2, 2);
    picture.setBlock(0, 0, kRed601);
    PictureConverter converter;
    EXPECT_TRUE(within(pixelAt(converter.toPlanarRgb(picture.planes(), {}), 0, 0), {254, 0, 0}, 1));
    EXPECT_TRUE(within(pixelAt(converter.toPlanarRgb(picture.planes(), {ColourMatrix::Bt601, ColourRange::Full}), 0, 0),
                       {238, 14, 14}, 1));
    EXPECT_TRUE(within(pixelAt(converter.toPlanarRgb(picture.planes(), {}), 0, 0), {254, 0, 0}, 1));
}

// Chroma samples in a checkerboard of red and blue: every pixel shows the
// colour of the sample of its 2 x 2 block, none a blend.
TEST(ChromaPlacement, EachSampleColoursItsTwoByTwoPixels) {
    constexpr std::uint32_t width = 12, height = 8;
    Picture picture(width, height);
    for (std::uint32_t cy = 0; cy < height / 2; ++cy)
        for (std::uint32_t cx = 0; cx < width / 2; ++cx) picture.setBlock(cx, cy, (cx + cy) % 2 == 0 ? kRed601 : kBlue601);
    PictureConverter converter;
    const PlanarRgb rgb = converter.toPlanarRgb(picture.planes(), {});
    ASSERT_NE(rgb.red, nullptr);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool red = (x / 2 + y / 2) % 2 == 0;
            ASSERT_TRUE(within(pixelAt(rgb, x, y), red ? Rgb{254, 0, 0} : Rgb{0, 0, 255}, 1)) << x << ", " << y;
        }
}

// Odd sizes: the last column or row has no chroma sample of its own in the
// packed planes and takes the one before it; without any sample the
// picture is grey (luma 126 is 128 in each channel).
struct OddCase {
    std::uint32_t width, height;
};

void PrintTo(const OddCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class OddSize : public ::testing::TestWithParam<OddCase> {};

TEST_P(OddSize, LastColumnAndRowTakeTheChromaBeforeThem) {
    const auto [width, height] = GetParam();
    const std::uint32_t chromaWidth = width / 2, chromaHeight = height / 2;
    // The samples' left half red and right half blue, swapped on every
    // other sample row; each pixel's luma that of the sample it shows.
    auto codesAt = [&](std::uint32_t x, std::uint32_t y) {
        if (chromaWidth == 0 || chromaHeight == 0) return Codes{126, 128, 128};
        const bool left = std::min(x / 2, chromaWidth - 1) < (chromaWidth + 1) / 2;
        const bool oddRow = std::min(y / 2, chromaHeight - 1) % 2 == 1;
        return left != oddRow ? kRed601 : kBlue601;
    };
    Picture picture(width, height);
    for (std::uint32_t cy = 0; cy < chromaHeight; ++cy)
        for (std::uint32_t cx = 0; cx < chromaWidth; ++cx) picture.setBlock(cx, cy, codesAt(2 * cx, 2 * cy));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) picture.luma[y * width + x] = codesAt(x, y).y;

    PictureConverter converter;
    const PlanarRgb rgb = converter.toPlanarRgb(picture.planes(), {});
    ASSERT_NE(rgb.red, nullptr);
    ASSERT_EQ(rgb.width, width);
    ASSERT_EQ(rgb.height, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t luma = codesAt(x, y).y;
            const Rgb expected = luma == kRed601.y    ? Rgb{254, 0, 0}
                                 : luma == kBlue601.y ? Rgb{0, 0, 255}
                                                      : Rgb{128, 128, 128};
            ASSERT_TRUE(within(pixelAt(rgb, x, y), expected, 1)) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddSize,
                         ::testing::Values(OddCase{5, 3}, OddCase{7, 4}, OddCase{6, 5}, OddCase{9, 9}, OddCase{1, 4},
                                           OddCase{4, 1}, OddCase{1, 1}, OddCase{3, 7}));

TEST(Rgb32, PacksTheSameValuesAsOpaqueRgbPixels) {
    Picture picture(6, 4);
    picture.setBlock(0, 0, kRed601);
    picture.setBlock(1, 1, kGreen601);
    picture.setBlock(2, 0, kBlue601);
    PictureConverter planar;
    const PlanarRgb rgb = planar.toPlanarRgb(picture.planes(), {});
    ASSERT_NE(rgb.red, nullptr);
    constexpr std::ptrdiff_t pitch = 6 * 4 + 8;
    std::vector<std::uint8_t> target(pitch * 4, 0xAA);
    PictureConverter packed;
    ASSERT_TRUE(packed.toRgb32(picture.planes(), {}, target.data(), pitch));
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, &target[y * pitch + 4 * x], sizeof pixel);
            const Rgb expected = pixelAt(rgb, x, y);
            EXPECT_EQ(pixel, 0xFF000000u | std::uint32_t(expected.red) << 16 | std::uint32_t(expected.green) << 8 |
                                 std::uint32_t(expected.blue))
                << x << ", " << y;
        }
        for (std::ptrdiff_t i = 6 * 4; i < pitch; ++i) EXPECT_EQ(target[y * pitch + i], 0xAA) << "row filler";
    }
}

// The packed pixels against the planes for every code there is: each pair
// of chroma codes with every luma code, under every colour description.
// Strips of 512 x 128 pixels: in strip `cr`, chroma sample (cb, row) holds
// the codes (cb, cr) over its 2 x 2 pixels, of luma 4 x row to 4 x row + 3.
std::string colourName(const ::testing::TestParamInfo<PictureColours>& info) {
    constexpr const char* kMatrices[] = {"Bt601", "Bt709", "Fcc", "Smpte240m", "Bt2020"};
    return std::string(kMatrices[static_cast<int>(info.param.matrix)]) +
           (info.param.range == ColourRange::Full ? "Full" : "Limited");
}

class EveryCode : public ::testing::TestWithParam<PictureColours> {};

TEST_P(EveryCode, PacksExactlyWhatThePlanesHold) {
    constexpr std::uint32_t width = 512, height = 128;
    Picture picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.luma[y * width + x] = static_cast<std::uint8_t>(4 * (y / 2) + 2 * (y % 2) + x % 2);
    constexpr std::ptrdiff_t pitch = width * 4;
    std::vector<std::uint8_t> target(pitch * height);
    PictureConverter planar, packed;
    for (int cr = 0; cr < 256; ++cr) {
        for (std::uint32_t cy = 0; cy < height / 2; ++cy)
            for (std::uint32_t cx = 0; cx < width / 2; ++cx) {
                picture.cb[cy * (width / 2) + cx] = static_cast<std::uint8_t>(cx);
                picture.cr[cy * (width / 2) + cx] = static_cast<std::uint8_t>(cr);
            }
        const PlanarRgb rgb = planar.toPlanarRgb(picture.planes(), GetParam());
        ASSERT_NE(rgb.red, nullptr);
        ASSERT_TRUE(packed.toRgb32(picture.planes(), GetParam(), target.data(), pitch));
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, &target[y * pitch + 4 * x], sizeof pixel);
                const Rgb expected = pixelAt(rgb, x, y);
                const std::uint32_t wanted = 0xFF000000u | std::uint32_t(expected.red) << 16 |
                                             std::uint32_t(expected.green) << 8 | std::uint32_t(expected.blue);
                ASSERT_EQ(pixel, wanted) << "Y " << int(picture.luma[y * width + x]) << " Cb " << x / 2 << " Cr " << cr;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, EveryCode,
                         ::testing::Values(PictureColours{ColourMatrix::Bt601, ColourRange::Limited},
                                           PictureColours{ColourMatrix::Bt601, ColourRange::Full},
                                           PictureColours{ColourMatrix::Bt709, ColourRange::Limited},
                                           PictureColours{ColourMatrix::Bt709, ColourRange::Full},
                                           PictureColours{ColourMatrix::Fcc, ColourRange::Limited},
                                           PictureColours{ColourMatrix::Fcc, ColourRange::Full},
                                           PictureColours{ColourMatrix::Smpte240m, ColourRange::Limited},
                                           PictureColours{ColourMatrix::Smpte240m, ColourRange::Full},
                                           PictureColours{ColourMatrix::Bt2020, ColourRange::Limited},
                                           PictureColours{ColourMatrix::Bt2020, ColourRange::Full}),
                         colourName);

// The packed pixels against the planes for sizes and rows of every kind:
// widths that leave pixels after the last whole group of sixteen, odd
// sizes, padded source rows, and target rows padded or not on whole pixels.
struct PackingCase {
    std::uint32_t width, height;
    std::int32_t sourcePadding;  // bytes after each luma row (half after each chroma row)
    std::ptrdiff_t targetPadding;
    std::size_t targetOffset;  // from an aligned start
};

void PrintTo(const PackingCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " +" << c.sourcePadding << " +" << c.targetPadding << " @" << c.targetOffset;
}

class Packing : public ::testing::TestWithParam<PackingCase> {};

TEST_P(Packing, PacksExactlyWhatThePlanesHold) {
    const PackingCase c = GetParam();
    const std::int32_t lumaPitch = static_cast<std::int32_t>(c.width) + c.sourcePadding;
    const std::int32_t chromaPitch = static_cast<std::int32_t>(c.width / 2) + c.sourcePadding / 2;
    std::vector<std::uint8_t> luma(std::size_t(lumaPitch) * c.height);
    std::vector<std::uint8_t> cb(std::max<std::size_t>(std::size_t(chromaPitch) * (c.height / 2), 1));
    std::vector<std::uint8_t> cr(cb.size());
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    for (auto* plane : {&luma, &cb, &cr})
        for (std::uint8_t& code : *plane) code = next();
    const Yuv420Planes planes{luma.data(), cb.data(), cr.data(), lumaPitch, chromaPitch, c.width, c.height};

    PictureConverter planar, packed;
    const PlanarRgb rgb = planar.toPlanarRgb(planes, {});
    ASSERT_NE(rgb.red, nullptr);
    const std::ptrdiff_t pitch = std::ptrdiff_t{c.width} * 4 + c.targetPadding;
    std::vector<std::uint8_t> target(c.targetOffset + std::size_t(pitch) * c.height, 0xAA);
    ASSERT_TRUE(packed.toRgb32(planes, {}, target.data() + c.targetOffset, pitch));
    for (std::uint32_t y = 0; y < c.height; ++y) {
        const std::uint8_t* row = target.data() + c.targetOffset + y * pitch;
        for (std::uint32_t x = 0; x < c.width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + 4 * x, sizeof pixel);
            const Rgb expected = pixelAt(rgb, x, y);
            ASSERT_EQ(pixel, 0xFF000000u | std::uint32_t(expected.red) << 16 | std::uint32_t(expected.green) << 8 |
                                 std::uint32_t(expected.blue))
                << x << ", " << y;
        }
        for (std::ptrdiff_t i = std::ptrdiff_t{c.width} * 4; i < pitch; ++i) ASSERT_EQ(row[i], 0xAA) << "row filler";
    }
    for (std::size_t i = 0; i < c.targetOffset; ++i) ASSERT_EQ(target[i], 0xAA) << "before the target";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Packing,
                         ::testing::Values(PackingCase{704, 576, 0, 0, 0}, PackingCase{64, 8, 32, 0, 0},
                                           PackingCase{34, 6, 30, 12, 0}, PackingCase{50, 4, 0, 0, 1},
                                           PackingCase{47, 9, 17, 3, 2}, PackingCase{16, 1, 0, 0, 0},
                                           PackingCase{17, 3, 0, 4, 4}, PackingCase{1, 1, 0, 0, 0},
                                           PackingCase{31, 2, 64, 0, 0}, PackingCase{2, 31, 0, 8, 0}));

TEST(Refusals, PicturesWithoutPlanesOrSize) {
    Picture picture(4, 4);
    PictureConverter converter;
    Yuv420Planes noLuma = picture.planes();
    noLuma.luma = nullptr;
    EXPECT_EQ(converter.toPlanarRgb(noLuma, {}).red, nullptr);
    Yuv420Planes noCr = picture.planes();
    noCr.cr = nullptr;
    EXPECT_EQ(converter.toPlanarRgb(noCr, {}).red, nullptr);
    Yuv420Planes empty = picture.planes();
    empty.height = 0;
    EXPECT_EQ(converter.toPlanarRgb(empty, {}).red, nullptr);
    Yuv420Planes narrowRows = picture.planes();
    narrowRows.lumaPitch = 3;
    EXPECT_EQ(converter.toPlanarRgb(narrowRows, {}).red, nullptr);
    EXPECT_FALSE(converter.toRgb32(picture.planes(), {}, nullptr, 16));
    EXPECT_NE(converter.toPlanarRgb(picture.planes(), {}).red, nullptr);  // and usable afterwards
}

struct SignalCase {
    unsigned matrixCoefficients;
    bool fullRange;
    PictureColours colours;
};

TEST(ColoursFromSignal, MapsTheMatrixCodesOfTheStream) {
    const SignalCase cases[] = {
        {2, false, {ColourMatrix::Bt601, ColourRange::Limited}},  // not signalled
        {0, false, {ColourMatrix::Bt601, ColourRange::Limited}},  // identity: not a Y'CbCr matrix
        {1, false, {ColourMatrix::Bt709, ColourRange::Limited}},
        {1, true, {ColourMatrix::Bt709, ColourRange::Full}},
        {5, true, {ColourMatrix::Bt601, ColourRange::Full}},
        {6, false, {ColourMatrix::Bt601, ColourRange::Limited}},
        {4, false, {ColourMatrix::Fcc, ColourRange::Limited}},
        {7, false, {ColourMatrix::Smpte240m, ColourRange::Limited}},
        {9, false, {ColourMatrix::Bt2020, ColourRange::Limited}},
        {10, false, {ColourMatrix::Bt2020, ColourRange::Limited}},
        {200, false, {ColourMatrix::Bt601, ColourRange::Limited}},
    };
    for (const SignalCase& c : cases)
        EXPECT_EQ(coloursFromSignal(c.matrixCoefficients, c.fullRange), c.colours)
            << "code " << c.matrixCoefficients << (c.fullRange ? " full" : " limited");
}

}  // namespace
}  // namespace halvera::display
