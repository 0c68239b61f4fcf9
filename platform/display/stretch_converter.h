// Converts a surface's picture to 32-bit RGB at the picture's own size (a
// YV12 picture with the conversion that snapshots take too) and, when the
// target has another size, stretches the result: by repeating or dropping
// whole pixels for a stretch of at most 1% on each side (one pixel in a
// hundred or fewer, where a blend would look the same), bilinearly with
// Qt's painter otherwise.
// Keeps its scaler, pixel runs and picture between calls.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

#include "platform/display/display_types.h"
#include "platform/display/picture_converter.h"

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

    struct SourcePlanes;

private:
    static constexpr int kSlightStretchParts = 100;

    // Target pixels [to, to + length) of a row show source pixels [from, from + length).
    struct PixelRun {
        int to;
        int from;
        int length;
    };

    // Converts at the source's size into `target` rows of `pitch` bytes.
    bool convertUnscaled(const SourcePlanes& planes, QSize size, uchar* target, qsizetype pitch);
    bool convertToSourcePicture(const SourcePlanes& planes, QSize size);
    const std::vector<PixelRun>& runsFor(int from, int to);
    // Nearest-neighbour stretch of 32-bit pixels; `source` may be the top
    // left corner of `target` when the target is at least as large each way.
    void stretchByWholePixels(const uchar* source, qsizetype sourcePitch, QSize sourceSize, uchar* target,
                              qsizetype targetPitch, QSize targetSize);

    PictureConverter pictureConverter_;
    SwsContext* scaler_ = nullptr;  // for YUY2 and RGB32 surfaces
    QImage sourcePicture_;  // the converted picture before a stretch
    std::vector<PixelRun> runs_;
    int runsFrom_ = 0;
    int runsTo_ = 0;
};

}  // namespace halvera::display
