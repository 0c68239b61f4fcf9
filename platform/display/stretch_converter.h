// Converts a surface's picture, or a part of it, to 32-bit RGB at the
// target's size. At the picture's own size a YV12 picture takes the
// conversion that snapshots take too. A stretch of at most 1% on each side
// (one pixel in a hundred or fewer, where a blend would look the same)
// converts at the picture's size and repeats or drops whole pixels; a
// 4:2:0 picture made smaller is scaled bilinearly and converted in one pass
// by FittedScaler; any other is scaled and converted by libswscale, each
// row once.
// Keeps its scaler, pixel runs and picture between calls.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display/display_types.h"
#include "platform/display/fitted_scaler.h"
#include "platform/display/picture_converter.h"
#include "platform/display/picture_planes.h"

class QRect;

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
    // Writes the `part` of `source` (in the source's pixels, within it) over
    // all of `target`. A part that starts on an odd column or row of a YV12
    // picture starts one pixel before, where its chroma samples begin.
    bool convert(const SurfaceDescription& source, const QRect& part, QImage& target);
    // The same from a 4:2:0 picture held by reference.
    bool convert(const PicturePlanes& source, PictureColours colours, const QRect& part, QImage& target);

    // True when each side of `target` is within 1% of the same side of `source`.
    static bool isSlightStretch(QSize source, QSize target);
    // libswscale's filter for scaling `source` to `target`.
    static int scalingFilter(QSize source, QSize target);

    struct SourcePlanes;

private:
    static constexpr int kSlightStretchParts = 100;

    // Target pixels [to, to + length) of a row show source pixels [from, from + length).
    struct PixelRun {
        int to;
        int from;
        int length;
    };

    bool convertPart(const SourcePlanes& whole, QSize wholeSize, const QRect& part, QImage& target);
    // Scales bilinearly and converts with libswscale.
    bool convertScaled(const SourcePlanes& planes, QSize size, QImage& target);
    // The same for packed pixels, in one pass, to `scaled` (the target's
    // size or one pixel wider).
    bool convertScaledInOnePass(const SourcePlanes& planes, QSize size, QSize scaled, QImage& target);
    // Converts at the source's size into `target` rows of `pitch` bytes.
    bool convertUnscaled(const SourcePlanes& planes, QSize size, uchar* target, qsizetype pitch);
    bool convertToSourcePicture(const SourcePlanes& planes, QSize size);
    const std::vector<PixelRun>& runsFor(int from, int to);
    // Nearest-neighbour stretch of 32-bit pixels; `source` may be the top
    // left corner of `target` when the target is at least as large each way.
    void stretchByWholePixels(const uchar* source, qsizetype sourcePitch, QSize sourceSize, uchar* target,
                              qsizetype targetPitch, QSize targetSize);

    PictureConverter pictureConverter_;
    FittedScaler fittedScaler_;  // 4:2:0 pictures made smaller
    SwsContext* scaler_ = nullptr;  // for YUY2 and RGB32 surfaces
    SwsContext* stretcher_ = nullptr;  // scales (and converts packed pixels)
    SwsContext* colourer_ = nullptr;   // converts the scaled 4:2:0 planes
    std::vector<std::uint8_t> scaledPlanes_;
    // What stretcher_ was made for, and the colours set on it.
    struct StretcherShape {
        QSize from;
        QSize to;
        int format = -1;
        bool operator==(const StretcherShape&) const = default;
    };
    StretcherShape stretcherShape_;
    std::optional<PictureColours> stretcherColours_;
    QImage sourcePicture_;  // the converted picture before a stretch
    std::vector<PixelRun> runs_;
    int runsFrom_ = 0;
    int runsTo_ = 0;
};

}  // namespace halvera::display
