/*
 * Keeps a surface's pixels in memory_ and hands them out under a lock with one holder at a time.
 * While it is held, a Yv12 surface can also take a picture's planes, which stay attached past
 * unlock until the next successful lock.
 */
#include "platform/display/offscreen_surface.h"

#include "platform/display/display_device.h"

#include <utility>

namespace halvera::display {

OffscreenSurface::OffscreenSurface(PixelFormat format, std::uint32_t width, std::uint32_t height)
    : format_(format), width_(width), height_(height), memory_(format, width, height) {
    DisplayDevice::instance().surfaceCreated(*this);
}

OffscreenSurface::~OffscreenSurface() { DisplayDevice::instance().surfaceDestroyed(*this); }

SurfaceDescription OffscreenSurface::contents() {
    return {width_, height_, memory_.pitch(), memory_.data(), format_, colours_};
}

DisplayResult OffscreenSurface::lock(SurfaceDescription& description) {
    if (!DisplayDevice::instance().grantLock()) return DisplayResult::Failed;
    if (lost_) return DisplayResult::SurfaceLost;
    // Taken after the other checks, so that a failed or lost answer never leaves the surface
    // locked.
    if (locked_.exchange(true)) return DisplayResult::SurfaceBusy;
    // Dropped only once the lock is won: a caller told SurfaceBusy leaves the holder's picture
    // alone.
    attached_ = {};
    description = contents();
    return DisplayResult::Ok;
}

DisplayResult OffscreenSurface::attach(PicturePlanes picture) {
    if (!locked_ || format_ != PixelFormat::Yv12 || !picture.hasPlanes() || !picture.keeper ||
        picture.width != width_ || picture.height != height_)
        return DisplayResult::InvalidRequest;
    attached_ = std::move(picture);
    return DisplayResult::Ok;
}

DisplayResult OffscreenSurface::unlock() {
    // The exchange hands back the old state, so a second unlock in a row gets InvalidRequest.
    return locked_.exchange(false) ? DisplayResult::Ok : DisplayResult::InvalidRequest;
}

DisplayResult OffscreenSurface::restore() {
    if (!DisplayDevice::instance().grantRestore()) return DisplayResult::Failed;
    // Only the mark is cleared; the pixels are not redrawn here.
    lost_ = false;
    return DisplayResult::Ok;
}

}  // namespace halvera::display
