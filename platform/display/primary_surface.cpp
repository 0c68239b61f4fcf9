#include "platform/display/primary_surface.h"

#include <algorithm>

#include "platform/display/display_device.h"
#include "platform/display/window_registry.h"
#include "platform/display/x11_shared_images.h"

namespace halvera::display {
namespace {

// A zoomed view's area is exactly where its whole source pixels lie, so it
// may reach past the client by up to two of those pixels enlarged. Such an
// area is converted whole and the window clips it: the picture then moves
// by screen pixels as it is panned, not by enlarged picture pixels.
bool reachesJustPast(const PictureView& view, const QRect& client) {
    if (view.source.isEmpty() || view.area.isEmpty()) return false;
    const int slackX = 2 * (view.area.width() + view.source.width() - 1) / view.source.width() + 1;
    const int slackY = 2 * (view.area.height() + view.source.height() - 1) / view.source.height() + 1;
    return client.adjusted(-slackX, -slackY, slackX, slackY).contains(view.area);
}

}  // namespace

std::optional<Rect> clientRect(WindowHandle window) {
    const std::optional<QSize> size = WindowRegistry::instance().clientSize(window);
    if (!size) return std::nullopt;
    return Rect{0, 0, size->width(), size->height()};
}

DisplayResult PrimarySurface::clipToWindow(WindowHandle window) {
    if (!isUsableWindowHandle(window) || !WindowRegistry::instance().contains(window))
        return DisplayResult::InvalidRequest;
    window_ = window;
    return DisplayResult::Ok;
}

QImage& PrimarySurface::nextPicture(int width, int height) {
    QImage& picture = pictures_[nextPicture_];
    nextPicture_ = (nextPicture_ + 1) % pictures_.size();
    // A window that puts shared images on the screen itself gets them; one
    // that cannot be made is made of ordinary memory, for Qt's path.
    const bool shared = WindowRegistry::instance().takesSharedImages(window_);
    if (picture.width() != width || picture.height() != height || !picture.isDetached() ||
        (shared && !sharedSegmentOf(picture))) {
        picture = shared ? makeSharedImage(width, height) : QImage();
        if (picture.isNull()) picture = StretchConverter::makeTarget(width, height);
    }
    return picture;
}

std::optional<PictureView> PrimarySurface::viewOf(const OffscreenSurface& source) const {
    const QSize pictureSize(static_cast<int>(source.width()), static_cast<int>(source.height()));
    return WindowRegistry::instance().pictureView(window_, pictureSize, source.sampleAspect());
}

DisplayResult PrimarySurface::blit(const Rect& destination, OffscreenSurface& source, const Rect& sourceRect) {
    if (window_ == kNoWindow) return DisplayResult::Failed;
    if (source.isLost()) return DisplayResult::SurfaceLost;
    if (source.isLocked()) return DisplayResult::SurfaceBusy;
    const Rect wholeSource{0, 0, static_cast<std::int32_t>(source.width()), static_cast<std::int32_t>(source.height())};
    if (sourceRect != wholeSource || destination.width() < 0 || destination.height() < 0)
        return DisplayResult::InvalidRequest;

    const SurfaceDescription contents = source.contents();
    DisplayDevice::instance().blitting(contents, source.bytes());
    if (destination.width() == 0 || destination.height() == 0)
        return WindowRegistry::instance().contains(window_) ? DisplayResult::Ok : DisplayResult::Failed;
    const std::optional<PictureView> view = viewOf(source);
    if (!view) return DisplayResult::Failed;
    const QRect client(0, 0, destination.width(), destination.height());
    const QRect area = reachesJustPast(*view, client) ? view->area : view->area & client;
    if (area.isEmpty() || view->source.isEmpty()) return DisplayResult::Ok;

    // The part of the picture that the area shows, when the view reaches
    // beyond the client.
    QRect part = view->source;
    if (area != view->area) {
        const double xScale = double(view->source.width()) / view->area.width();
        const double yScale = double(view->source.height()) / view->area.height();
        part = QRect(QPoint(view->source.left() + int((area.left() - view->area.left()) * xScale),
                            view->source.top() + int((area.top() - view->area.top()) * yScale)),
                     QSize(std::max(1, int(area.width() * xScale + 0.5)), std::max(1, int(area.height() * yScale + 0.5))));
    }
    QImage& picture = nextPicture(area.width(), area.height());
    if (picture.isNull()) return DisplayResult::Failed;
    const PicturePlanes& attached = source.attached();
    const bool converted = attached.hasPlanes() ? converter_.convert(attached, source.colours(), part, picture)
                                                : converter_.convert(contents, part, picture);
    if (!converted) return DisplayResult::Failed;
    deliverOverview(source, contents);  // first, so that the picture's repaint shows it
    return WindowRegistry::instance().deliver(window_, picture, area) ? DisplayResult::Ok : DisplayResult::Failed;
}

void PrimarySurface::deliverOverview(const OffscreenSurface& source, const SurfaceDescription& contents) {
    const QSize size = WindowRegistry::instance().overviewSize(window_);
    if (size.isEmpty()) return;
    QImage overview = StretchConverter::makeTarget(size.width(), size.height());
    if (overview.isNull()) return;
    const QRect whole(0, 0, static_cast<int>(source.width()), static_cast<int>(source.height()));
    const PicturePlanes& attached = source.attached();
    const bool converted = attached.hasPlanes()
                               ? overviewConverter_.convert(attached, source.colours(), whole, overview)
                               : overviewConverter_.convert(contents, whole, overview);
    if (converted) WindowRegistry::instance().deliverOverview(window_, std::move(overview));
}

}  // namespace halvera::display
