// Converts a surface's picture to 32-bit RGB with libswscale and, when the
// target has another size, stretches it with Qt's painter: bilinear, or
// nearest-neighbour for a stretch of under 1% (a pixel or so in a hundred,
// where both look the same). Keeps its scaler and its picture at the source
// size between calls while the sizes stay the same.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

#include "display_types.h"

struct SwsContext;

namespace halvera::display {

class StretchConverter {
public:
    StretchConverter() = default;
    ~StretchConverter();
    StretchConverter(const StretchConverter&) = delete;
    StretchConverter& operator=(const StretchConverter&) = delete;

    // An image for convert: libswscale writes whole blocks of pixels, so
    // its rows are padded beyond the picture's width.
    static QImage makeTarget(int width, int height);

    // Writes `source` over all of `target`, an image from makeTarget.
    bool convert(const SurfaceDescription& source, QImage& target);

    // True when each side of `target` is within 1% of the same side of `source`.
    static bool isSlightStretch(QSize source, QSize target);

private:
    static constexpr int kSlightStretchParts = 100;

    // `format` is the AVPixelFormat of the planes; `target` has the source's size.
    bool convertUnscaled(int format, const std::uint8_t* const planes[], const int pitches[], QImage& target);

    SwsContext* scaler_ = nullptr;
    QImage sourcePicture_;  // the converted picture before a stretch
};

}  // namespace halvera::display
