/*
 * Turns a surface into a 32-bit picture in up to two steps. planesOf describes the surface's
 * memory to libswscale, convertUnscaled converts the colours at the source size, and convert
 * stretches the result when the target has another size. A slight stretch copies runs of whole
 * pixels; a larger one goes through QPainter. The scaler, the runs and the intermediate picture
 * are members that later calls reuse, so two threads must not share one converter.
 */
#include "platform/display/stretch_converter.h"

#include <QPainter>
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

StretchConverter::~StretchConverter() { sws_freeContext(scaler_); }

bool StretchConverter::convert(const SurfaceDescription& source, QImage& target) {
    const SourcePlanes planes = planesOf(source);
    if (planes.format == AV_PIX_FMT_NONE || target.format() != QImage::Format_RGB32 || target.isNull()) return false;
    const QSize sourceSize(static_cast<int>(source.width), static_cast<int>(source.height));
    const QSize targetSize = target.size();
    // For a shared image bits() would first make a copy, which need not have makeTarget's padding,
    // so the caller should pass an image that nobody else holds.
    uchar* const targetBits = target.bits();
    const qsizetype targetPitch = target.bytesPerLine();
    if (targetSize == sourceSize) return convertUnscaled(planes, sourceSize, targetBits, targetPitch);

    // Stretching: the colour conversion at the source size, then a stretch
    // of the 32-bit picture, which costs a fraction of a stretch done by
    // libswscale's general path.
    if (isSlightStretch(sourceSize, targetSize)) {
        // A target at least as large each way can hold the unstretched picture, which saves a
        // second buffer. If either side shrinks, the picture does not fit there and goes through
        // sourcePicture_.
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
    if (!convertToSourcePicture(planes, sourceSize)) return false;
    QPainter painter(&target);
    // Replaces the target's pixels instead of blending with them; makeTarget leaves them unset.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target.rect(), sourcePicture_);
    return painter.end();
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
