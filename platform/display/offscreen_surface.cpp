#include "platform/display/offscreen_surface.h"

#include "platform/display/display_device.h"

namespace halvera::display {

OffscreenSurface::OffscreenSurface(PixelFormat format, std::uint32_t width, std::uint32_t height)
    : format_(format), width_(width), height_(height), memory_(format, width, height) {
    DisplayDevice::instance().addSurface(*this);
}

OffscreenSurface::~OffscreenSurface() { DisplayDevice::instance().removeSurface(*this); }

SurfaceDescription OffscreenSurface::contents() { return {width_, height_, memory_.pitch(), memory_.data(), format_}; }

DisplayResult OffscreenSurface::lock(SurfaceDescription& description) {
    if (!DisplayDevice::instance().takeLockTurn()) return DisplayResult::failed;
    if (lost_) return DisplayResult::surfaceLost;
    if (locked_.exchange(true)) return DisplayResult::surfaceBusy;
    description = contents();
    return DisplayResult::ok;
}

DisplayResult OffscreenSurface::unlock() {
    return locked_.exchange(false) ? DisplayResult::ok : DisplayResult::invalidRequest;
}

DisplayResult OffscreenSurface::restore() {
    if (!DisplayDevice::instance().takeRestoreTurn()) return DisplayResult::failed;
    lost_ = false;
    return DisplayResult::ok;
}

}  // namespace halvera::display
