#include "platform/display/stretch_converter.h"

#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace halvera::display {

// The source planes as libswscale wants them: for YV12, U before V.
struct StretchConverter::SourcePlanes {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    const std::uint8_t* planes[3] = {};
    int pitches[3] = {};
    PictureColours colours;
};

namespace {

using SourcePlanes = StretchConverter::SourcePlanes;

int bytesPerPixel(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUYV422: return 2;
        case AV_PIX_FMT_RGB32: return 4;
        default: return 1;
    }
}

// The planes from the part's top left corner on.
SourcePlanes cropped(SourcePlanes planes, QPoint corner) {
    planes.planes[0] += std::ptrdiff_t{corner.y()} * planes.pitches[0] + corner.x() * bytesPerPixel(planes.format);
    if (planes.format == AV_PIX_FMT_YUV420P)
        for (int chroma = 1; chroma <= 2; ++chroma)
            planes.planes[chroma] += std::ptrdiff_t{corner.y() / 2} * planes.pitches[chroma] + corner.x() / 2;
    return planes;
}

// The pointers lead into the surface's own memory and last only as long as it does.
// PixelFormat::None leaves AV_PIX_FMT_NONE, on which convert gives up.
SourcePlanes planesOf(const SurfaceDescription& source) {
    SourcePlanes planes;
    planes.planes[0] = source.memory;
    planes.pitches[0] = source.pitch;
    planes.colours = source.colours;
    switch (source.format) {
        case PixelFormat::Yv12: {
            const Yv12Layout layout = yv12Layout(source.pitch, source.height);
            planes.format = AV_PIX_FMT_YUV420P;
            planes.planes[1] = source.memory + layout.uOffset;
            planes.planes[2] = source.memory + layout.vOffset;
            planes.pitches[1] = planes.pitches[2] = layout.chromaPitch;
            break;
        }
        case PixelFormat::Yuy2: planes.format = AV_PIX_FMT_YUYV422; break;
        case PixelFormat::Rgb32: planes.format = AV_PIX_FMT_RGB32; break;
        case PixelFormat::None: break;
    }
    return planes;
}

}  // namespace

QImage StretchConverter::makeTarget(int width, int height) {
    constexpr qsizetype kRowAlignment = 64;
    // Rounds the row up to a multiple of 64 bytes: a width of 100 needs 400 bytes, (400 + 63) / 64
    // is 7, and the pitch becomes 448.
    const qsizetype pitch = (qsizetype{width} * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // The extra row leaves room for blocks written past the end of the last one.
    auto* buffer = static_cast<uchar*>(av_malloc(static_cast<std::size_t>(pitch * (height + 1))));
    if (!buffer) return {};
    // The image owns the buffer from here on: QImage calls the function when the last copy sharing
    // the pixels goes. Memory from av_malloc must go back through av_free.
    return QImage(buffer, width, height, pitch, QImage::Format_RGB32, [](void* memory) { av_free(memory); }, buffer);
}

StretchConverter::~StretchConverter() {
    sws_freeContext(scaler_);
    sws_freeContext(stretcher_);
    sws_freeContext(colourer_);
}

bool StretchConverter::convert(const SurfaceDescription& source, QImage& target) {
    const QSize size(static_cast<int>(source.width), static_cast<int>(source.height));
    return convertPart(planesOf(source), size, QRect(QPoint(0, 0), size), target);
}

bool StretchConverter::convert(const SurfaceDescription& source, const QRect& part, QImage& target) {
    const QSize size(static_cast<int>(source.width), static_cast<int>(source.height));
    return convertPart(planesOf(source), size, part, target);
}

bool StretchConverter::convert(const PicturePlanes& source, PictureColours colours, const QRect& part,
                               QImage& target) {
    if (!source.hasPlanes()) return false;
    SourcePlanes planes;
    planes.format = AV_PIX_FMT_YUV420P;
    planes.planes[0] = source.luma;
    planes.planes[1] = source.cb;
    planes.planes[2] = source.cr;
    planes.pitches[0] = source.lumaPitch;
    planes.pitches[1] = planes.pitches[2] = source.chromaPitch;
    planes.colours = colours;
    return convertPart(planes, QSize(static_cast<int>(source.width), static_cast<int>(source.height)), part, target);
}

bool StretchConverter::convertPart(const SourcePlanes& whole, QSize wholeSize, const QRect& part, QImage& target) {
    if (whole.format == AV_PIX_FMT_NONE || target.format() != QImage::Format_RGB32 || target.isNull()) return false;
    QRect shown = part & QRect(QPoint(0, 0), wholeSize);
    if (shown.isEmpty()) return false;
    if (whole.format == AV_PIX_FMT_YUV420P) {
        // Chroma samples cover two columns and two rows from an even one.
        shown.setLeft(shown.left() / 2 * 2);
        shown.setTop(shown.top() / 2 * 2);
    }
    const SourcePlanes planes = shown.topLeft() == QPoint(0, 0) ? whole : cropped(whole, shown.topLeft());
    const QSize sourceSize = shown.size();
    const QSize targetSize = target.size();
    uchar* const targetBits = target.bits();
    const qsizetype targetPitch = target.bytesPerLine();
    if (targetSize == sourceSize) return convertUnscaled(planes, sourceSize, targetBits, targetPitch);

    // A slight stretch: the colour conversion at the source size, then
    // whole pixels repeated or dropped, which looks as a blend would.
    if (isSlightStretch(sourceSize, targetSize)) {
        if (targetSize.width() >= sourceSize.width() && targetSize.height() >= sourceSize.height()) {
            // Converted into the target's top left corner and spread out there.
            if (!convertUnscaled(planes, sourceSize, targetBits, targetPitch)) return false;
            stretchByWholePixels(targetBits, targetPitch, sourceSize, targetBits, targetPitch, targetSize);
            return true;
        }
        if (!convertToSourcePicture(planes, sourceSize)) return false;
        stretchByWholePixels(sourcePicture_.constBits(), sourcePicture_.bytesPerLine(), sourceSize, targetBits,
                             targetPitch, targetSize);
        return true;
    }
    sourcePicture_ = QImage();  // not needed for this size
    return convertScaled(planes, sourceSize, target);
}

// Bilinear where pictures are made smaller, the common case and the
// cheaper one; bicubic where they are enlarged (a zoomed part, a small
// picture in full screen), where bilinear blurs edges and number plates.
int StretchConverter::scalingFilter(QSize source, QSize target) {
    return target.width() > source.width() || target.height() > source.height() ? SWS_BICUBIC : SWS_BILINEAR;
}

bool StretchConverter::convertScaled(const SourcePlanes& planes, QSize size, QImage& target) {
    // A 4:2:0 picture made smaller, the common case (a recording fitted to
    // the window), is scaled and converted in one pass by a scaler of our own.
    const auto side = [](int length) { return static_cast<std::uint32_t>(length); };
    if (planes.format == AV_PIX_FMT_YUV420P &&
        FittedScaler::handles(side(size.width()), side(size.height()), side(target.width()), side(target.height()))) {
        const Yuv420Planes picture{.luma = planes.planes[0],
                                   .cb = planes.planes[1],
                                   .cr = planes.planes[2],
                                   .lumaPitch = planes.pitches[0],
                                   .chromaPitch = planes.pitches[1],
                                   .width = side(size.width()),
                                   .height = side(size.height())};
        return fittedScaler_.toRgb32(picture, planes.colours, side(target.width()), side(target.height()),
                                     target.bits(), target.bytesPerLine());
    }
    // An enlarged 4:2:0 picture is scaled as 4:2:0 planes first and then
    // converted by libswscale's direct converter: together a fraction of
    // the time of an exact conversion followed by a stretch, and less than
    // libswscale's general path doing both. Both steps want an even width and height
    // (to an odd width the general path is six times slower): an odd
    // target is made one pixel larger, into its spare bytes and its spare
    // row, and the last column or row is left out of it.
    QSize scaled = target.size();
    if (scaled.width() % 2 != 0 && target.bytesPerLine() >= qsizetype{scaled.width() + 1} * 4)
        scaled.rwidth() += 1;
    if (planes.format != AV_PIX_FMT_YUV420P) return convertScaledInOnePass(planes, size, scaled, target);
    scaled.rheight() += scaled.height() % 2;

    // libswscale writes whole blocks of pixels: the scaled planes' rows are
    // padded, and each plane has a spare row.
    constexpr int kRowAlignment = 64;
    const auto aligned = [](int bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; };
    const int lumaPitch = aligned(scaled.width()), chromaPitch = aligned(scaled.width() / 2);
    const std::size_t lumaBytes = std::size_t(lumaPitch) * std::size_t(scaled.height() + 1);
    const std::size_t chromaBytes = std::size_t(chromaPitch) * std::size_t(scaled.height() / 2 + 1);
    const StretcherShape shape{size, scaled, planes.format};
    if (!(shape == stretcherShape_)) {
        stretcherColours_.reset();
        scaledPlanes_.resize(lumaBytes + 2 * chromaBytes);
    }
    stretcherShape_ = shape;
    stretcher_ = sws_getCachedContext(stretcher_, size.width(), size.height(), AV_PIX_FMT_YUV420P, scaled.width(),
                                      scaled.height(), AV_PIX_FMT_YUV420P, scalingFilter(size, scaled), nullptr,
                                      nullptr, nullptr);
    colourer_ = sws_getCachedContext(colourer_, scaled.width(), scaled.height(), AV_PIX_FMT_YUV420P, scaled.width(),
                                     scaled.height(), AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
    if (!stretcher_ || !colourer_) {
        stretcherShape_ = {};
        return false;
    }
    // A context made anew by sws_getCachedContext has libswscale's defaults.
    if (stretcherColours_ != planes.colours) {
        if (!setSourceColours(colourer_, planes.colours)) return false;
        stretcherColours_ = planes.colours;
    }
    std::uint8_t* const luma = scaledPlanes_.data();
    std::uint8_t* const cb = luma + lumaBytes;
    std::uint8_t* const cr = cb + chromaBytes;
    std::uint8_t* const scaledPlanes[3] = {luma, cb, cr};
    const int scaledPitches[3] = {lumaPitch, chromaPitch, chromaPitch};
    if (sws_scale(stretcher_, planes.planes, planes.pitches, 0, size.height(), scaledPlanes, scaledPitches) !=
        scaled.height())
        return false;
    std::uint8_t* const targetPlanes[1] = {target.bits()};
    const int targetPitches[1] = {static_cast<int>(target.bytesPerLine())};
    return sws_scale(colourer_, scaledPlanes, scaledPitches, 0, scaled.height(), targetPlanes, targetPitches) ==
           scaled.height();
}

bool StretchConverter::convertScaledInOnePass(const SourcePlanes& planes, QSize size, QSize scaled, QImage& target) {
    const StretcherShape shape{size, scaled, planes.format};
    if (!(shape == stretcherShape_)) stretcherColours_.reset();
    stretcherShape_ = shape;
    stretcher_ = sws_getCachedContext(stretcher_, size.width(), size.height(), planes.format, scaled.width(),
                                      scaled.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!stretcher_) {
        stretcherShape_ = {};
        return false;
    }
    if (stretcherColours_ != planes.colours) {
        if (planes.format == AV_PIX_FMT_YUYV422 && !setSourceColours(stretcher_, planes.colours)) return false;
        stretcherColours_ = planes.colours;
    }
    std::uint8_t* const targetPlanes[1] = {target.bits()};
    const int targetPitches[1] = {static_cast<int>(target.bytesPerLine())};
    return sws_scale(stretcher_, planes.planes, planes.pitches, 0, size.height(), targetPlanes, targetPitches) ==
           scaled.height();
}

bool StretchConverter::isSlightStretch(QSize source, QSize target) {
    // From 640 pixels, 646 is slight (6 * 100 <= 640) and 647 is not (7 * 100 > 640). Multiplying
    // avoids the rounding of a division.
    const auto slight = [](int from, int to) { return std::abs(to - from) * kSlightStretchParts <= from; };
    return slight(source.width(), target.width()) && slight(source.height(), target.height());
}

bool StretchConverter::convertToSourcePicture(const SourcePlanes& planes, QSize size) {
    // Kept while the source size stays the same. After a failed allocation the picture is null, so
    // its size differs and the next call tries again.
    if (sourcePicture_.size() != size) sourcePicture_ = makeTarget(size.width(), size.height());
    return !sourcePicture_.isNull() && convertUnscaled(planes, size, sourcePicture_.bits(), sourcePicture_.bytesPerLine());
}

bool StretchConverter::convertUnscaled(const SourcePlanes& planes, QSize size, uchar* target, qsizetype pitch) {
    if (planes.format == AV_PIX_FMT_YUV420P) {
        // YV12 pictures take the conversion that snapshots take too.
        const Yuv420Planes picture{.luma = planes.planes[0],
                                   .cb = planes.planes[1],
                                   .cr = planes.planes[2],
                                   .lumaPitch = planes.pitches[0],
                                   .chromaPitch = planes.pitches[1],
                                   .width = static_cast<std::uint32_t>(size.width()),
                                   .height = static_cast<std::uint32_t>(size.height())};
        return pictureConverter_.toRgb32(picture, planes.colours, target, pitch);
    }
    // Gives back the same context while sizes and formats are unchanged; otherwise it frees the
    // old one and returns a new one, or null. The result must therefore replace scaler_ at once.
    scaler_ = sws_getCachedContext(scaler_, size.width(), size.height(), planes.format, size.width(), size.height(),
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    // Set on every call: a context made anew by sws_getCachedContext has
    // libswscale's defaults.
    if (planes.format == AV_PIX_FMT_YUYV422 && !setSourceColours(scaler_, planes.colours)) return false;
    std::uint8_t* const targetPlanes[1] = {target};
    const int targetPitches[1] = {static_cast<int>(pitch)};
    // sws_scale returns the number of rows written, so an error code or a short count both mean
    // failure.
    return sws_scale(scaler_, planes.planes, planes.pitches, 0, size.height(), targetPlanes, targetPitches) ==
           size.height();
}

// Joins target pixels whose source pixels follow one another into runs. From 100 to 101 pixels, x
// = 50 gives 101 * 100 / 202 = 50 and x = 51 gives 103 * 100 / 202 = 50 again, so source pixel 50
// is shown twice and the runs {to, from, length} are {0, 0, 51} and {51, 50, 50}. They are kept
// for this pair of widths; a call with another pair overwrites them.
const std::vector<StretchConverter::PixelRun>& StretchConverter::runsFor(int from, int to) {
    if (runsFrom_ != from || runsTo_ != to) {
        runs_.clear();
        for (int x = 0; x < to; ++x) {
            // The source pixel under the middle of target pixel x.
            const int s = static_cast<int>((2 * std::int64_t{x} + 1) * from / (2 * std::int64_t{to}));
            if (!runs_.empty() && runs_.back().from + runs_.back().length == s &&
                runs_.back().to + runs_.back().length == x)
                ++runs_.back().length;
            else
                runs_.push_back({x, s, 1});
        }
        runsFrom_ = from;
        runsTo_ = to;
    }
    return runs_;
}

void StretchConverter::stretchByWholePixels(const uchar* source, qsizetype sourcePitch, QSize sourceSize,
                                            uchar* target, qsizetype targetPitch, QSize targetSize) {
    constexpr std::size_t kPixelBytes = 4;
    const std::vector<PixelRun>& runs = runsFor(sourceSize.width(), targetSize.width());
    // Bottom row first and, in each row, the rightmost run first: when the
    // source lies in the target's top left corner, nothing is read after it
    // has been written over.
    for (int y = targetSize.height() - 1; y >= 0; --y) {
        // Rows follow the same middle-of-the-pixel rule as the columns in runsFor. When the target
        // is at least as high as the source, sourceRow is at most y, so the rows written so far
        // are not needed again.
        const auto sourceRow = static_cast<qsizetype>((2 * std::int64_t{y} + 1) * sourceSize.height() /
                                                      (2 * std::int64_t{targetSize.height()}));
        const uchar* from = source + sourceRow * sourcePitch;
        uchar* to = target + qsizetype{y} * targetPitch;
        // A run can overlap its own source within a row, hence memmove: from 100 to 101 pixels the
        // second run moves 50 pixels just one place to the right.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run)
            std::memmove(to + static_cast<std::size_t>(run->to) * kPixelBytes,
                         from + static_cast<std::size_t>(run->from) * kPixelBytes,
                         static_cast<std::size_t>(run->length) * kPixelBytes);
    }
}

}  // namespace halvera::display
