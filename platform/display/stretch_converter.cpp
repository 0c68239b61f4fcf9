#include "stretch_converter.h"

#include <QPainter>
#include <cstdlib>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace halvera::display {
namespace {

// The source planes as libswscale wants them: for YV12, U before V.
struct SourcePlanes {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    const std::uint8_t* planes[3] = {};
    int pitches[3] = {};
};

SourcePlanes planesOf(const SurfaceDescription& source) {
    SourcePlanes planes;
    planes.planes[0] = source.memory;
    planes.pitches[0] = source.pitch;
    switch (source.format) {
        case PixelFormat::yv12: {
            const Yv12Layout layout = yv12Layout(source.pitch, source.height);
            planes.format = AV_PIX_FMT_YUV420P;
            planes.planes[1] = source.memory + layout.uOffset;
            planes.planes[2] = source.memory + layout.vOffset;
            planes.pitches[1] = planes.pitches[2] = layout.chromaPitch;
            break;
        }
        case PixelFormat::yuy2: planes.format = AV_PIX_FMT_YUYV422; break;
        case PixelFormat::rgb32: planes.format = AV_PIX_FMT_RGB32; break;
        case PixelFormat::none: break;
    }
    return planes;
}

}  // namespace

QImage StretchConverter::makeTarget(int width, int height) {
    constexpr qsizetype kRowAlignment = 64;
    const qsizetype pitch = (qsizetype{width} * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    auto* buffer = static_cast<uchar*>(av_malloc(static_cast<std::size_t>(pitch * (height + 1))));
    if (!buffer) return {};
    return QImage(buffer, width, height, pitch, QImage::Format_RGB32, [](void* memory) { av_free(memory); }, buffer);
}

StretchConverter::~StretchConverter() { sws_freeContext(scaler_); }

bool StretchConverter::convert(const SurfaceDescription& source, QImage& target) {
    const SourcePlanes planes = planesOf(source);
    if (planes.format == AV_PIX_FMT_NONE || target.format() != QImage::Format_RGB32 || target.isNull()) return false;
    const QSize sourceSize(static_cast<int>(source.width), static_cast<int>(source.height));
    if (target.size() == sourceSize) return convertUnscaled(planes.format, planes.planes, planes.pitches, target);

    // Stretching: the colour conversion at the source size, then a stretching
    // draw of the 32-bit picture, which costs a fraction of a stretch done
    // by libswscale's general path.
    if (sourcePicture_.size() != sourceSize) sourcePicture_ = makeTarget(sourceSize.width(), sourceSize.height());
    if (sourcePicture_.isNull() || !convertUnscaled(planes.format, planes.planes, planes.pitches, sourcePicture_))
        return false;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !isSlightStretch(sourceSize, target.size()));
    painter.drawImage(target.rect(), sourcePicture_);
    return painter.end();
}

bool StretchConverter::isSlightStretch(QSize source, QSize target) {
    const auto slight = [](int from, int to) { return std::abs(to - from) * kSlightStretchParts <= from; };
    return slight(source.width(), target.width()) && slight(source.height(), target.height());
}

bool StretchConverter::convertUnscaled(int format, const std::uint8_t* const planes[], const int pitches[],
                                       QImage& target) {
    // At equal sizes libswscale takes its direct YUV-to-RGB converter (SIMD
    // where the machine has it) whatever the scaling flags.
    scaler_ = sws_getCachedContext(scaler_, target.width(), target.height(), static_cast<AVPixelFormat>(format),
                                   target.width(), target.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr);
    if (!scaler_) return false;
    std::uint8_t* const targetPlanes[1] = {target.bits()};
    const int targetPitches[1] = {static_cast<int>(target.bytesPerLine())};
    return sws_scale(scaler_, planes, pitches, 0, target.height(), targetPlanes, targetPitches) == target.height();
}

}  // namespace halvera::display
