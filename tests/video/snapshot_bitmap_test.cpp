// The snapshot conversion and bitmap layout: colours, row order, chroma
// rows, filler, headers and whole files.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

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

// The colour of one pixel, straight from the formulas.
int channel(double value) {
    const auto truncated = static_cast<long>(value);
    return truncated < 0 ? 0 : truncated > 255 ? 255 : static_cast<int>(truncated);
}
Bgr referenceColour(int luma, int cb, int cr) {
    const double lightness = 1.164 * (luma - 16);
    return {channel(lightness + 1.159 * (cb - 128)), channel(lightness - 0.38 * (cr - 128) - 0.813 * (cb - 128)),
            channel(lightness + 2.018 * (cr - 128))};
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

struct ColourCase {
    std::uint8_t luma, cb, cr;
    Bgr expected;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << "Y" << int{c.luma} << " Cb" << int{c.cb} << " Cr" << int{c.cr};
}

class ConversionColour : public testing::TestWithParam<ColourCase> {};

TEST_P(ConversionColour, GivesTheColourOfTheFormulas) {
    const ColourCase& c = GetParam();
    const Bytes picture = uniformPicture(2, 2, c.luma, c.cb, c.cr);
    Bytes rows(bitmapImageSize(2, 2), 0xAA);
    ASSERT_TRUE(convertFrameToBgr(picture, rows, 2, 2));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) EXPECT_EQ(pixelAt(rows, 2, row, column), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionColour,
                         testing::Values(ColourCase{16, 128, 128, {0, 0, 0}},           // black
                                         ColourCase{235, 128, 128, {254, 254, 254}},    // 254.916 truncated
                                         ColourCase{255, 128, 128, {255, 255, 255}},    // clamped high
                                         ColourCase{0, 128, 128, {0, 0, 0}},            // clamped low
                                         ColourCase{128, 128, 255, {130, 82, 255}},     // Cr drives red and green
                                         ColourCase{128, 255, 128, {255, 27, 130}},     // Cb drives blue and green
                                         ColourCase{16, 0, 0, {0, 152, 0}}));           // negatives truncate toward 0

TEST(Conversion, MatchesTheFormulasForEveryPixelOfANoisyPicture) {
    constexpr int width = 34;
    constexpr int height = 18;
    std::mt19937 random(7);
    Bytes picture(frameImageBytesRead(width, height));
    for (std::uint8_t& byte : picture) byte = static_cast<std::uint8_t>(random());
    Bytes rows(bitmapImageSize(width, height));
    ASSERT_TRUE(convertFrameToBgr(picture, rows, width, height));
    const std::size_t area = width * height;
    for (int k = 0; k < height; ++k) {
        const int y = height - 1 - k;
        for (int x = 0; x < width; ++x) {
            const std::size_t chroma = static_cast<std::size_t>(y / 2) * (width / 2) + static_cast<std::size_t>(x / 2);
            const Bgr expected = referenceColour(picture[static_cast<std::size_t>(y) * width + x],
                                                 picture[area + area / 4 + chroma], picture[area + chroma]);
            ASSERT_EQ(pixelAt(rows, width, k, x), expected) << "row " << k << " column " << x;
        }
    }
}

// Every luma, Cb and Cr combination once: for each Cr value, a 256x256
// picture whose 2x2 blocks run through every Cb value with every luma value.
TEST(Conversion, MatchesTheFormulasForEveryPlaneValueCombination) {
    constexpr int side = 256;
    constexpr std::size_t area = side * side;
    constexpr int chromaSide = side / 2;
    Bytes picture(area + area / 2);
    Bytes rows(bitmapImageSize(side, side));
    int mismatches = 0;
    for (int cr = 0; cr < 256; ++cr) {
        for (int sample = 0; sample < chromaSide * chromaSide; ++sample) {
            const int cy = sample / chromaSide, cx = sample % chromaSide;
            picture[area + static_cast<std::size_t>(sample)] = static_cast<std::uint8_t>(cr);
            picture[area + area / 4 + static_cast<std::size_t>(sample)] = static_cast<std::uint8_t>(sample / 64);
            for (int j = 0; j < 4; ++j) {
                const std::size_t y = static_cast<std::size_t>(2 * cy + j / 2), x = static_cast<std::size_t>(2 * cx + j % 2);
                picture[y * side + x] = static_cast<std::uint8_t>((sample % 64) * 4 + j);
            }
        }
        ASSERT_TRUE(convertFrameToBgr(picture, rows, side, side));
        for (int k = 0; k < side; ++k) {
            const int y = side - 1 - k;
            for (int x = 0; x < side; ++x) {
                const std::size_t sample = static_cast<std::size_t>(y / 2 * chromaSide + x / 2);
                const Bgr expected = referenceColour(picture[static_cast<std::size_t>(y * side + x)],
                                                     picture[area + area / 4 + sample], cr);
                if (pixelAt(rows, side, k, x) != expected && ++mismatches < 5) {
                    ADD_FAILURE() << "Y " << int{picture[static_cast<std::size_t>(y * side + x)]} << " Cb "
                                  << int{picture[area + area / 4 + sample]} << " Cr " << cr;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Each stored row takes the picture row from the bottom up and the chroma
// row half of it, rounded down; odd heights included.
struct RowCase {
    int height;
    std::vector<std::pair<int, int>> pictureAndChromaRows;  // for stored rows 0, 1, ...
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << "height " << c.height; }

class RowOrder : public testing::TestWithParam<RowCase> {};

TEST_P(RowOrder, StoresTheBottomRowFirstWithItsChromaRow) {
    constexpr int width = 4;
    const RowCase& c = GetParam();
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(c.height);
    Bytes picture(frameImageBytesRead(width, c.height), 0);
    // Luma tells the picture row; Cr the chroma row; Cb stays neutral where
    // it does not overlap a Cr row.
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < width; ++x) picture[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(30 + 20 * y);
    }
    for (std::size_t i = area + area / 4; i < picture.size(); ++i) picture[i] = 128;
    for (int row = 0; row < (c.height + 1) / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) picture[area + static_cast<std::size_t>(row * width / 2 + x)] = static_cast<std::uint8_t>(140 + 30 * row);
    }
    Bytes rows(bitmapImageSize(width, c.height));
    ASSERT_TRUE(convertFrameToBgr(picture, rows, width, c.height));
    ASSERT_EQ(c.pictureAndChromaRows.size(), static_cast<std::size_t>(c.height));
    for (int k = 0; k < c.height; ++k) {
        const auto [y, chromaRow] = c.pictureAndChromaRows[static_cast<std::size_t>(k)];
        const std::size_t chroma = area + static_cast<std::size_t>(chromaRow * width / 2);
        const std::size_t cb = area + area / 4 + static_cast<std::size_t>(chromaRow * width / 2);
        EXPECT_EQ(pixelAt(rows, width, k, 0), referenceColour(30 + 20 * y, picture[cb], picture[chroma]))
            << "stored row " << k;
        EXPECT_EQ(pixelAt(rows, width, k, 0).red, referenceColour(30 + 20 * y, 128, 140 + 30 * chromaRow).red)
            << "stored row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, RowOrder,
                         testing::Values(RowCase{4, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
                                         RowCase{5, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
                                         RowCase{3, {{2, 1}, {1, 0}, {0, 0}}}));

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
        ASSERT_EQ(file[row + pixels - 1], 254) << "row " << k;
        for (std::size_t i = 0; i < c.filler; ++i) ASSERT_EQ(file[row + pixels + i], 0) << "row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, BitmapSizes,
                         testing::Values(SizeCase{352, 288, 1056, 0, 304'182}, SizeCase{704, 576, 2112, 0, 1'216'566},
                                         SizeCase{350, 288, 1052, 2, 54 + 1052 * 288},
                                         SizeCase{2, 2, 8, 2, 70}, SizeCase{1, 2, 4, 1, 62}));

TEST(SnapshotFile, HoldsExactlyTheseBytesForATwoByTwoPicture) {
    // Luma rows [16, 235] and [0, 128]; one chroma pair, Cr 255, Cb 128.
    const Bytes picture{16, 235, 0, 128, 255, 128};
    const Bytes expected{
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                          // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                          // ... its zero fields
        0, 0, 237, 130, 82, 255, 0, 0,                                           // bottom row: luma 0, 128
        0, 0, 255, 254, 206, 255, 0, 0,                                          // top row: luma 16, 235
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
