/*
 * Paints text straight into the planes of a 4:2:0 picture. drawTimeStamp() derives all its
 * measures from the picture's height, blackens a box in luma and neutralises the chroma beneath
 * it, then looks up each character's dot pattern and sets its dots as white squares. It changes
 * luma alone for the dots, as the box has already taken the colour away.
 */
#include "tools/export/time_stamp_font.h"

#include <algorithm>
#include <array>

namespace halvera::exporter {
namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Limited-range video levels: luma runs from 16 (black) to 235 (white), and chroma 128 means no
// colour.
constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kBlack = 16;
constexpr std::uint8_t kNeutral = 128;

struct Glyph {
    char character;
    std::array<std::uint8_t, kGlyphHeight> rows;  // the high five bits of each row, left first
};

// Five dots a row, 1 for ink: 0b10000 is the leftmost dot.
constexpr Glyph kGlyphs[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
};

// Null for a character without a pattern, the space among them. The caller skips it but still
// leaves its width, since positions come from the index in the text.
const Glyph* glyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.character == c) return &g;
    return nullptr;
}

}  // namespace

void drawTimeStamp(const PlanarPicture& p, std::string_view text) {
    const int scale = std::max(1, p.height / 144);
    const int margin = 2 * scale;
    const int advance = (kGlyphWidth + 1) * scale;
    // The box: the text and a margin round it, in the lower left corner,
    // on even lines and columns so that the chroma beneath it is whole.
    const int boxWidth = std::min(p.width, static_cast<int>(text.size()) * advance + 2 * margin) & ~1;
    const int boxHeight = std::min(p.height, kGlyphHeight * scale + 2 * margin) & ~1;
    const int top = (p.height - boxHeight) & ~1;
    for (int y = top; y < top + boxHeight; ++y) std::fill_n(p.luma + y * p.lumaStride, boxWidth, kBlack);
    for (int y = top / 2; y < (top + boxHeight) / 2; ++y) {
        std::fill_n(p.cb + y * p.chromaStride, boxWidth / 2, kNeutral);
        std::fill_n(p.cr + y * p.chromaStride, boxWidth / 2, kNeutral);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = glyphOf(text[i]);
        if (glyph == nullptr) continue;
        const int left = margin + static_cast<int>(i) * advance;
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int column = 0; column < kGlyphWidth; ++column) {
                // Column 0 tests bit 4, the leftmost dot, and column 4 tests bit 0.
                if ((glyph->rows[static_cast<std::size_t>(row)] & (0b10000 >> column)) == 0) continue;
                for (int dy = 0; dy < scale; ++dy) {
                    const int y = top + margin + row * scale + dy;
                    const int x = left + column * scale;
                    // In a picture too narrow for the text the box is cut to its width, and dots
                    // that would cross the box's right edge are left out whole.
                    if (y >= p.height || x + scale > boxWidth) continue;
                    std::fill_n(p.luma + y * p.lumaStride + x, scale, kWhite);
                }
            }
        }
    }
}

}  // namespace halvera::exporter
