// A display object: the way to the one display of the process for a window.
// It makes the primary surface and off-screen surfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/display_types.h"
#include "platform/display/offscreen_surface.h"
#include "platform/display/primary_surface.h"
#include "platform/display/window_handle.h"

namespace halvera::display {

// Off-screen surfaces are at most this wide and high.
constexpr std::uint32_t kMaxSurfaceSide = 4096;

class Display {
public:
    // A display object for the default display; none when it cannot be had.
    static std::unique_ptr<Display> create();

    // Binds the display object to the window it works for. The window must
    // be a registered picture window.
    DisplayResult setCooperativeWindow(WindowHandle window);

    // The primary surface; needs a cooperative window first.
    DisplayResult createPrimarySurface(std::unique_ptr<PrimarySurface>& surface);
    // An off-screen surface of 1 to kMaxSurfaceSide pixels each way in one of
    // the three pixel formats.
    DisplayResult createOffscreenSurface(PixelFormat format, std::uint32_t width, std::uint32_t height,
                                         std::unique_ptr<OffscreenSurface>& surface);

private:
    Display() = default;
    WindowHandle window_ = kNoWindow;
};

}  // namespace halvera::display
