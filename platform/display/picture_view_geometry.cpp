#include "platform/display/picture_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace halvera::display {
namespace {

// A client within this many pixels of a shape each way has that shape.
constexpr double kShapeTolerance = 1.0;
// Rounding noise of the floating point geometry, in picture pixels.
constexpr double kNoise = 1e-6;

bool isUsable(const ViewFrame& frame) { return !frame.picture.isEmpty() && !frame.client.isEmpty(); }

QRectF wholeClient(const ViewFrame& frame) { return {QPointF(0, 0), QSizeF(frame.client)}; }

// The largest size of `shape`'s proportions within `room`.
QSizeF fitInto(QSizeF shape, QSizeF room) {
    const double scale = std::min(room.width() / shape.width(), room.height() / shape.height());
    return shape * scale;
}

// The shape at the room's width has its height, or the shape at its height
// its width, within the tolerance: a window fitted to a picture rounds one
// side of it.
bool hasShapeOf(QSizeF room, QSizeF shape) {
    const double heightAtWidth = room.width() * shape.height() / shape.width();
    const double widthAtHeight = room.height() * shape.width() / shape.height();
    return std::abs(heightAtWidth - room.height()) <= kShapeTolerance ||
           std::abs(widthAtHeight - room.width()) <= kShapeTolerance;
}

// The point of one axis at the middle of the client, as a part of the
// picture's extent: a picture smaller than the client stays centred, a
// larger one covers the client from edge to edge.
double clampAxis(double centre, double clientExtent, double shownExtent) {
    if (shownExtent <= clientExtent + kNoise) return 0.5;
    const double half = clientExtent / 2.0 / shownExtent;
    return std::clamp(centre, half, 1.0 - half);
}

}  // namespace

QSizeF displaySize(QSize picture, double sampleAspect) {
    const double aspect = std::isfinite(sampleAspect) && sampleAspect > 0 ? sampleAspect : 1.0;
    return {picture.width() * aspect, static_cast<double>(picture.height())};
}

QRectF fittedArea(const ViewFrame& frame) {
    const QRectF whole = wholeClient(frame);
    if (!isUsable(frame) || frame.stretched) return whole;
    const QSizeF display = displaySize(frame.picture, frame.sampleAspect);
    if (hasShapeOf(whole.size(), display) || hasShapeOf(whole.size(), QSizeF(frame.picture))) return whole;
    const QSizeF size = fitInto(display, whole.size());
    return {QPointF((whole.width() - size.width()) / 2.0, (whole.height() - size.height()) / 2.0), size};
}

QPointF PictureZoom::clampedCentre(const ViewFrame& frame, QPointF centre) const {
    const QSizeF shown = fittedArea(frame).size() * zoom_;
    return {clampAxis(centre.x(), frame.client.width(), shown.width()),
            clampAxis(centre.y(), frame.client.height(), shown.height())};
}

QRectF PictureZoom::shownPicture(const ViewFrame& frame) const {
    const QRectF fitted = fittedArea(frame);
    const QSizeF size = fitted.size() * zoom_;
    const QPointF centre = clampedCentre(frame, centre_);
    const QPointF middle = fitted.center();
    return {QPointF(middle.x() - centre.x() * size.width(), middle.y() - centre.y() * size.height()), size};
}

QPointF PictureZoom::picturePoint(const ViewFrame& frame, QPointF clientPoint) const {
    const QRectF shown = shownPicture(frame);
    if (shown.isEmpty()) return {};
    return {(clientPoint.x() - shown.left()) * frame.picture.width() / shown.width(),
            (clientPoint.y() - shown.top()) * frame.picture.height() / shown.height()};
}

void PictureZoom::zoomAt(const ViewFrame& frame, QPointF point, double factor) {
    double zoom = std::clamp(zoom_ * factor, kLeastZoom, kMostZoom);
    // As many steps out as in come back to exactly the whole picture.
    if (std::abs(zoom - kLeastZoom) < kNoise) zoom = kLeastZoom;
    if (std::abs(zoom - kMostZoom) < kNoise) zoom = kMostZoom;
    const QRectF shown = shownPicture(frame);
    if (!isUsable(frame) || shown.isEmpty()) {
        zoom_ = zoom;
        return;
    }
    // The point's place in the picture, kept under the point at the new size.
    const QPointF part((point.x() - shown.left()) / shown.width(), (point.y() - shown.top()) / shown.height());
    const QRectF fitted = fittedArea(frame);
    const QSizeF size = fitted.size() * zoom;
    const QPointF topLeft(point.x() - part.x() * size.width(), point.y() - part.y() * size.height());
    const QPointF middle = fitted.center();
    zoom_ = zoom;
    centre_ = clampedCentre(frame, QPointF((middle.x() - topLeft.x()) / size.width(),
                                           (middle.y() - topLeft.y()) / size.height()));
}

void PictureZoom::zoomAtCentre(const ViewFrame& frame, double factor) {
    zoomAt(frame, wholeClient(frame).center(), factor);
}

void PictureZoom::panBy(const ViewFrame& frame, QPointF delta) {
    const QRectF shown = shownPicture(frame);
    if (!isUsable(frame) || shown.isEmpty()) return;
    const QPointF centre = clampedCentre(frame, centre_);
    centre_ = clampedCentre(frame, QPointF(centre.x() - delta.x() / shown.width(),
                                           centre.y() - delta.y() / shown.height()));
}

void PictureZoom::reset() {
    zoom_ = kLeastZoom;
    centre_ = QPointF(0.5, 0.5);
}

PictureView PictureZoom::view(const ViewFrame& frame) const {
    const QRect pictureRect(QPoint(0, 0), frame.picture);
    if (!isUsable(frame)) return {QRect(QPoint(0, 0), frame.client), pictureRect};
    const QRectF shown = shownPicture(frame);
    const QRectF visible = shown.intersected(wholeClient(frame));
    if (visible.isEmpty()) return {QRect(), QRect()};

    // The visible part in picture pixels, out to whole pixels, from an even one.
    const double perPixelX = frame.picture.width() / shown.width();
    const double perPixelY = frame.picture.height() / shown.height();
    const auto outward = [](double low, double high, int limit) {
        const int from = std::clamp(static_cast<int>(std::floor(low + kNoise)) / 2 * 2, 0, limit);
        const int to = std::clamp(static_cast<int>(std::ceil(high - kNoise)), from, limit);
        return std::pair{from, to};
    };
    const auto [left, right] = outward((visible.left() - shown.left()) * perPixelX,
                                       (visible.right() - shown.left()) * perPixelX, frame.picture.width());
    const auto [top, bottom] = outward((visible.top() - shown.top()) * perPixelY,
                                       (visible.bottom() - shown.top()) * perPixelY, frame.picture.height());

    // Where those whole pixels lie on screen.
    const auto onScreen = [](double origin, int pixel, double perPixel) {
        return static_cast<int>(std::lround(origin + pixel / perPixel));
    };
    const int areaLeft = onScreen(shown.left(), left, perPixelX);
    const int areaTop = onScreen(shown.top(), top, perPixelY);
    const int areaRight = onScreen(shown.left(), right, perPixelX);
    const int areaBottom = onScreen(shown.top(), bottom, perPixelY);
    return {QRect(areaLeft, areaTop, areaRight - areaLeft, areaBottom - areaTop),
            QRect(left, top, right - left, bottom - top)};
}

std::optional<Overview> overviewOf(const ViewFrame& frame, const PictureZoom& zoom) {
    if (!zoom.isZoomed() || !isUsable(frame)) return std::nullopt;
    const int longest = std::min(kOverviewLongestSide, std::min(frame.client.width(), frame.client.height()) / 4);
    if (longest < kOverviewShortestSide) return std::nullopt;

    // The picture's shape as it stands at zoom 1.
    const QSizeF shape = fittedArea(frame).size();
    const double scale = longest / std::max(shape.width(), shape.height());
    const int width = std::max(1, static_cast<int>(std::lround(shape.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(shape.height() * scale)));
    const QRect picture(frame.client.width() - kOverviewMargin - width,
                        frame.client.height() - kOverviewMargin - height, width, height);

    const QRectF shownPicture = zoom.shownPicture(frame);
    const QRectF visible = shownPicture.intersected(wholeClient(frame));
    const auto mapX = [&](double x) {
        return picture.left() + static_cast<int>(std::lround((x - shownPicture.left()) / shownPicture.width() * width));
    };
    const auto mapY = [&](double y) {
        return picture.top() + static_cast<int>(std::lround((y - shownPicture.top()) / shownPicture.height() * height));
    };
    const int left = mapX(visible.left());
    const int top = mapY(visible.top());
    // At least two pixels each way, so that the part stays visible at 16x.
    const int right = std::min(picture.left() + width, std::max(mapX(visible.right()), left + 2));
    const int bottom = std::min(picture.top() + height, std::max(mapY(visible.bottom()), top + 2));
    return Overview{picture, QRect(left, top, right - left, bottom - top)};
}

}  // namespace halvera::display
