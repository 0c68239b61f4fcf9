/*
 * Scales a decoded picture and converts it to RGB in a single libswscale pass. The target size is
 * worked out first, and an empty one ends the work before anything is allocated. Failures come
 * back as a null QImage, which the caller has to test for.
 */
#include "tools/thumbnailer/thumbnail_image.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

namespace halvera::thumbnailer {

QSize fittedSize(QSize picture, int side) {
    if (picture.isEmpty() || side <= 0) return {};
    if (picture.width() <= side && picture.height() <= side) return picture;
    // The tighter side decides: 1920 x 1080 into 256 takes min(0.133, 0.237) and gives 256 x 144.
    const double scale = std::min(double(side) / picture.width(), double(side) / picture.height());
    const auto along = [&](int length) {
        // The short side of a very long picture can round to 0, as 4000 x 2 into 128 does (2 *
        // 0.032), so it is raised to 1.
        return std::clamp(static_cast<int>(std::lround(length * scale)), 1, side);
    };
    return {along(picture.width()), along(picture.height())};
}

QImage thumbnailImage(const Picture& picture, int side) {
    const QSize source(static_cast<int>(picture.width), static_cast<int>(picture.height));
    const QSize target = fittedSize(source, side);
    if (target.isEmpty()) return {};
    SwsContext* scaler = sws_getContext(source.width(), source.height(), AV_PIX_FMT_YUV420P, target.width(),
                                        target.height(), AV_PIX_FMT_RGB24, SWS_AREA | SWS_ACCURATE_RND, nullptr,
                                        nullptr, nullptr);
    if (scaler == nullptr) return {};
    QImage image(target, QImage::Format_RGB888);
    if (image.isNull()) {
        sws_freeContext(scaler);
        return {};
    }
    const std::uint8_t* const planes[3] = {picture.y.data(), picture.cb.data(), picture.cr.data()};
    // Halving is exact only because Picture keeps its width even and its rows unpadded.
    const int strides[3] = {source.width(), source.width() / 2, source.width() / 2};
    std::uint8_t* const destination[1] = {image.bits()};
    // QImage pads rows to 4 bytes, so 150 pixels take 452 bytes, not 450.
    const int destinationStrides[1] = {static_cast<int>(image.bytesPerLine())};
    const int rows = sws_scale(scaler, planes, strides, 0, source.height(), destination, destinationStrides);
    sws_freeContext(scaler);
    return rows == target.height() ? image : QImage();
}

}  // namespace halvera::thumbnailer
