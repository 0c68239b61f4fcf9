/*
 * Makes display objects and their surfaces; a window must be bound before the primary surface is
 * asked for, while off-screen surfaces need none.
 */
#include "platform/display/display.h"

#include <new>

#include "platform/display/display_device.h"
#include "platform/display/window_registry.h"

namespace halvera::display {
namespace {

bool isSurfaceSide(std::uint32_t pixels) { return pixels >= 1 && pixels <= kMaxSurfaceSide; }

}  // namespace

std::unique_ptr<Display> Display::create() {
    // The constructor is private, so make_unique cannot reach it; when memory runs out the device
    // is not told and the caller gets null.
    std::unique_ptr<Display> display(new (std::nothrow) Display);
    if (display) DisplayDevice::instance().displayCreated();
    return display;
}

DisplayResult Display::setCooperativeWindow(WindowHandle window) {
    // A refused window leaves the earlier binding in place.
    if (!isUsableWindowHandle(window) || !WindowRegistry::instance().contains(window))
        return DisplayResult::InvalidRequest;
    window_ = window;
    return DisplayResult::Ok;
}

DisplayResult Display::createPrimarySurface(std::unique_ptr<PrimarySurface>& surface) {
    if (window_ == kNoWindow) return DisplayResult::Failed;
    surface = std::make_unique<PrimarySurface>();
    return DisplayResult::Ok;
}

DisplayResult Display::createOffscreenSurface(PixelFormat format, std::uint32_t width, std::uint32_t height,
                                              std::unique_ptr<OffscreenSurface>& surface) {
    // Sides of 1 and 4096 pass, 0 and 4097 do not; a refusal leaves the caller's surface
    // untouched.
    if (format == PixelFormat::None || !isSurfaceSide(width) || !isSurfaceSide(height))
        return DisplayResult::InvalidRequest;
    surface = std::make_unique<OffscreenSurface>(format, width, height);
    return DisplayResult::Ok;
}

}  // namespace halvera::display
