// Converts a surface's picture to 32-bit RGB and stretches it to a size, with
// libswscale. Keeps its scaler between calls while the sizes stay the same.
#pragma once

#include <QImage>
#include <QSize>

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

private:
    SwsContext* scaler_ = nullptr;
};

}  // namespace halvera::display
