#include "platform/display/primary_surface.h"

#include "platform/display/display_device.h"
#include "platform/display/window_registry.h"

namespace halvera::display {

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
    if (picture.width() != width || picture.height() != height || !picture.isDetached())
        picture = StretchConverter::makeTarget(width, height);
    return picture;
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

    QImage& picture = nextPicture(destination.width(), destination.height());
    if (picture.isNull() || !converter_.convert(contents, picture)) return DisplayResult::Failed;
    return WindowRegistry::instance().deliver(window_, picture) ? DisplayResult::Ok : DisplayResult::Failed;
}

}  // namespace halvera::display
