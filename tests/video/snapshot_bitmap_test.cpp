// The snapshot conversion and bitmap layout: colours, row order, chroma
// rows, filler, headers and whole files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/picture_colours.h"
#include "video/snapshot_bitmap.h"

namespace halvera::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Bgr {
    int blue, green, red;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

void PrintTo(const Bgr& colour, std::ostream* out) {
    *out << "(" << colour.blue << ", " << colour.green << ", " << colour.red << ")";
}

// A picture of one colour: luma plane, then Cr, then Cb.
Bytes uniformPicture(int width, int height, std::uint8_t luma, std::uint8_t cb, std::uint8_t cr) {
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Bytes picture(area, luma);
    picture.resize(area + area / 4, cr);
    picture.resize(area + area / 2, cb);
    return picture;
}

Bgr pixelAt(const Bytes& rows, int width, int storedRow, int column) {
    const std::size_t at = static_cast<std::size_t>(storedRow) * bitmapRowSize(width) + 3u * static_cast<std::size_t>(column);
    return {rows[at], rows[at + 1], rows[at + 2]};
}

// Known colours as BT.601 studio-range codes (Y = 16 + 219 E'Y,
// Cb = 128 + 224 (E'B - E'Y) / 1.772, Cr = 128 + 224 (E'R - E'Y) / 1.402,
// rounded) and the colour each code triple stands for, worked out by hand
// from the same definition the other way round (E'R = E'Y + 1.402 E'Cr,
// E'B = E'Y + 1.772 E'Cb, E'G = (E'Y - 0.299 E'R - 0.114 E'B) / 0.587;
// x 255, rounded, clamped to 0..255).
struct ColourCase {
    const char* name;
    std::uint8_t luma, cb, cr;
    Bgr expected;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.name << ": Y" << int{c.luma} << " Cb" << int{c.cb} << " Cr" << int{c.cr};
}

::testing::AssertionResult within(const Bgr& actual, const Bgr& expected, int tolerance) {
    if (std::abs(actual.blue - expected.blue) <= tolerance && std::abs(actual.green - expected.green) <= tolerance &&
        std::abs(actual.red - expected.red) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.blue << ", " << actual.green << ", " << actual.red
                                         << ") is not within " << tolerance << " of (" << expected.blue << ", "
                                         << expected.green << ", " << expected.red << ")";
}

class ConversionColour : public testing::TestWithParam<ColourCase> {};

TEST_P(ConversionColour, GivesTheBt601ColourOfTheCodes) {
    const ColourCase& c = GetParam();
    const Bytes picture = uniformPicture(2, 2, c.luma, c.cb, c.cr);
    Bytes rows(bitmapImageSize(2, 2), 0xAA);
    ASSERT_TRUE(convertFrameToBgr(picture, rows, 2, 2));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) EXPECT_TRUE(within(pixelAt(rows, 2, row, column), c.expected, 2));
    }
}

//                                                   blue, green, red
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionColour,
    testing::Values(ColourCase{"black", 16, 128, 128, {0, 0, 0}},
                    ColourCase{"white", 235, 128, 128, {255, 255, 255}},
                    ColourCase{"midGrey", 126, 128, 128, {128, 128, 128}},
                    ColourCase{"white75", 180, 128, 128, {191, 191, 191}},
                    ColourCase{"red", 81, 90, 240, {0, 0, 254}},
                    ColourCase{"green", 145, 54, 34, {1, 255, 0}},
                    ColourCase{"blue", 41, 240, 110, {255, 0, 0}},
                    ColourCase{"cyan", 170, 166, 16, {255, 255, 1}},
                    ColourCase{"magenta", 106, 202, 222, {254, 0, 255}},
                    ColourCase{"yellow", 210, 16, 146, {0, 255, 255}},
                    ColourCase{"red75", 65, 100, 212, {1, 0, 191}},
                    ColourCase{"green75", 112, 72, 58, {0, 191, 0}},
                    ColourCase{"blue75", 35, 212, 114, {192, 1, 0}},
                    ColourCase{"cyan75", 131, 156, 44, {190, 191, 0}},
                    ColourCase{"magenta75", 84, 184, 198, {192, 0, 191}},
                    ColourCase{"yellow75", 162, 44, 142, {1, 192, 192}},
                    ColourCase{"superWhite", 255, 128, 128, {255, 255, 255}},  // 278.3 clamped
                    ColourCase{"superBlack", 0, 128, 128, {0, 0, 0}}),          // -18.6 clamped
    [](const testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.name); });

// The same codes read with the colour description given: BT.709 codes of
// red and green in the limited range, and BT.601 codes in the full range
// (Y = 255 E'Y, Cx = 128 + 255 E'Cx), each worked out by hand.
TEST(ConversionColour, ReadsTheCodesAsTheColourDescriptionSays) {
    struct Case {
        display::PictureColours colours;
        std::uint8_t luma, cb, cr;
        Bgr expected;
    };
    using display::ColourMatrix;
    using display::ColourRange;
    for (const Case& c : {Case{{ColourMatrix::Bt709, ColourRange::Limited}, 63, 102, 240, {0, 1, 255}},
                          Case{{ColourMatrix::Bt709, ColourRange::Limited}, 173, 42, 26, {1, 255, 0}},
                          Case{{ColourMatrix::Bt601, ColourRange::Full}, 76, 85, 255, {0, 0, 254}},
                          Case{{ColourMatrix::Bt601, ColourRange::Full}, 169, 32, 144, {0, 191, 191}}}) {
        const Bytes picture = uniformPicture(2, 2, c.luma, c.cb, c.cr);
        Bytes rows(bitmapImageSize(2, 2));
        ASSERT_TRUE(convertFrameToBgr(picture, rows, 2, 2, c.colours));
        EXPECT_TRUE(within(pixelAt(rows, 2, 0, 0), c.expected, 2))
            << "Y" << int{c.luma} << " Cb" << int{c.cb} << " Cr" << int{c.cr};
    }
}

// Each stored row takes the picture row from the bottom up and the chroma
// row half of it, rounded down. In a picture of odd height the last row's
// chroma row is not among the kept planes; it takes the row before it.
struct RowCase {
    int height;
    std::vector<std::pair<int, int>> pictureAndChromaRows;  // for stored rows 0, 1, ...
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << "height " << c.height; }

// What the conversion makes of one code triple, in a picture of that alone.
Bgr colourOfCodes(int luma, int cb, int cr) {
    Bytes rows(bitmapImageSize(2, 2));
    EXPECT_TRUE(convertFrameToBgr(uniformPicture(2, 2, static_cast<std::uint8_t>(luma), static_cast<std::uint8_t>(cb),
                                                 static_cast<std::uint8_t>(cr)),
                                  rows, 2, 2));
    return pixelAt(rows, 2, 0, 0);
}

class RowOrder : public testing::TestWithParam<RowCase> {};

TEST_P(RowOrder, StoresTheBottomRowFirstWithItsChromaRow) {
    constexpr int width = 4;
    const RowCase& c = GetParam();
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(c.height);
    Bytes picture(frameImageBytesRead(width, c.height), 128);
    // Luma tells the picture row, Cr the chroma row; Cb stays neutral.
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < width; ++x) picture[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(30 + 20 * y);
    }
    for (int row = 0; row < c.height / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) picture[area + static_cast<std::size_t>(row * width / 2 + x)] = static_cast<std::uint8_t>(140 + 30 * row);
    }
    Bytes rows(bitmapImageSize(width, c.height));
    ASSERT_TRUE(convertFrameToBgr(picture, rows, width, c.height));
    ASSERT_EQ(c.pictureAndChromaRows.size(), static_cast<std::size_t>(c.height));
    for (int k = 0; k < c.height; ++k) {
        const auto [y, chromaRow] = c.pictureAndChromaRows[static_cast<std::size_t>(k)];
        const Bgr expected = colourOfCodes(30 + 20 * y, 128, 140 + 30 * chromaRow);
        for (int x = 0; x < width; ++x) EXPECT_EQ(pixelAt(rows, width, k, x), expected) << "stored row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, RowOrder,
                         testing::Values(RowCase{4, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
                                         RowCase{5, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
                                         RowCase{3, {{2, 0}, {1, 0}, {0, 0}}}));

struct SizeCase {
    int width, height;
    std::size_t rowSize, filler, fileSize;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class BitmapSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(BitmapSizes, RowsCarryZeroFillerCountedInEverySize) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(bitmapRowSize(c.width), c.rowSize);
    const Bytes picture = uniformPicture(c.width, c.height, 235, 128, 128);
    const Bytes file = snapshotBitmapFile(picture, c.width, c.height);
    ASSERT_EQ(file.size(), c.fileSize);
    auto field = [&file](std::size_t at) {
        return static_cast<std::size_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    EXPECT_EQ(field(2), c.fileSize);
    EXPECT_EQ(field(34), c.rowSize * static_cast<std::size_t>(c.height));
    for (int k = 0; k < c.height; ++k) {
        const std::size_t row = kBitmapHeaderBytes + static_cast<std::size_t>(k) * c.rowSize;
        const std::size_t pixels = 3u * static_cast<std::size_t>(c.width);
        ASSERT_EQ(file[row + pixels - 1], 255) << "row " << k;  // luma 235 is white
        for (std::size_t i = 0; i < c.filler; ++i) ASSERT_EQ(file[row + pixels + i], 0) << "row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BitmapSizes,
                         testing::Values(SizeCase{352, 288, 1056, 0, 304'182}, SizeCase{704, 576, 2112, 0, 1'216'566},
                                         SizeCase{350, 288, 1052, 2, 54 + 1052 * 288},
                                         SizeCase{2, 2, 8, 2, 70}, SizeCase{1, 2, 4, 1, 62}));

TEST(SnapshotFile, HoldsExactlyTheseBytesForATwoByTwoPicture) {
    // Luma rows [16, 235] and [0, 128]; one chroma pair, Cr 255, Cb 128.
    // By hand (BT.601, limited range): L = 255 (Y - 16) / 219, red
    // L + 202.7, green L - 103.2, blue L; rounded, clamped.
    const Bytes picture{16, 235, 0, 128, 255, 128};
    const Bytes expected{
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                          // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                          // ... its zero fields
        0, 0, 184, 130, 27, 255, 0, 0,                                           // bottom row: luma 0, 128
        0, 0, 203, 255, 152, 255, 0, 0,                                          // top row: luma 16, 235
    };
    EXPECT_EQ(snapshotBitmapFile(picture, 2, 2), expected);
}

TEST(Conversion, RefusesPicturesItCannotReadOrHold) {
    Bytes rows(bitmapImageSize(4, 4));
    EXPECT_FALSE(convertFrameToBgr(Bytes(23), rows, 4, 4));  // one byte short of 24
    EXPECT_TRUE(convertFrameToBgr(Bytes(24), rows, 4, 4));
    EXPECT_FALSE(convertFrameToBgr(Bytes(24), std::span(rows).first(rows.size() - 1), 4, 4));
    EXPECT_FALSE(convertFrameToBgr(Bytes(24), rows, 0, 4));
    EXPECT_FALSE(convertFrameToBgr(Bytes(24), rows, 4, -1));
    EXPECT_TRUE(snapshotBitmapFile(Bytes(5), 4, 4).empty());
}

}  // namespace
}  // namespace halvera::video
