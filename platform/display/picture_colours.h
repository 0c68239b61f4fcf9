// How the Y'CbCr values of a picture read as colours: the matrix that turns
// them into red, green and blue, and the range of the codes. A stream that
// says nothing is read as BT.601 in the limited (studio) range, luma 16..235
// and chroma 16..240.
#pragma once

namespace halvera::display {

enum class ColourMatrix {
    Bt601,  // also BT.470 System B/G and SMPTE 170M
    Bt709,
    Fcc,
    Smpte240m,
    Bt2020,
};

enum class ColourRange {
    Limited,  // luma 16..235, chroma 16..240
    Full,     // 0..255
};

struct PictureColours {
    ColourMatrix matrix = ColourMatrix::Bt601;
    ColourRange range = ColourRange::Limited;

    bool operator==(const PictureColours&) const = default;
};

// The colours a stream signals: the matrix coefficients code of ITU-T H.273
// (as an H.264 stream's video usability information carries it; 2 when the
// stream gives none) and the full-range flag. Codes of matrices that are not
// Y'CbCr matrices (0, the identity) or that are unknown read as BT.601.
constexpr PictureColours coloursFromSignal(unsigned matrixCoefficients, bool fullRange) {
    ColourMatrix matrix = ColourMatrix::Bt601;
    switch (matrixCoefficients) {
        case 1: matrix = ColourMatrix::Bt709; break;
        case 4: matrix = ColourMatrix::Fcc; break;
        case 7: matrix = ColourMatrix::Smpte240m; break;
        case 9:   // BT.2020, non-constant luminance
        case 10:  // BT.2020, constant luminance: read with the same matrix
            matrix = ColourMatrix::Bt2020;
            break;
        default: break;  // 5 and 6 are BT.601
    }
    return {matrix, fullRange ? ColourRange::Full : ColourRange::Limited};
}

}  // namespace halvera::display
