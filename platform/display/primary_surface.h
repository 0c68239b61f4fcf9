// The primary surface: what is on screen. Here it is the client area of one
// picture window, chosen with clipToWindow; a blit converts an off-screen
// surface, stretches it over the destination rectangle and hands the result
// to that window, which paints it on its own thread.
#pragma once

#include <QImage>
#include <array>
#include <optional>

#include "platform/display/display_types.h"
#include "platform/display/offscreen_surface.h"
#include "platform/display/stretch_converter.h"
#include "platform/display/window_handle.h"

namespace halvera::display {

class PrimarySurface {
public:
    // Pictures go to this window from now on; it must be a registered one.
    DisplayResult clipToWindow(WindowHandle window);

    // Shows all of `source` stretched to `destination`'s size (the client
    // rectangle of the window, from clientRect). The source rectangle must
    // be the whole source surface. An empty destination shows nothing.
    DisplayResult blit(const Rect& destination, OffscreenSurface& source, const Rect& sourceRect);

private:
    QImage& nextPicture(int width, int height);

    WindowHandle window_ = kNoWindow;
    StretchConverter converter_;
    // Pictures are made in turn in one of two images; an image that the
    // window still holds is not written to but replaced.
    std::array<QImage, 2> pictures_;
    std::size_t nextPicture_ = 0;
};

// The client rectangle of a window, at (0, 0); none for an unknown window.
std::optional<Rect> clientRect(WindowHandle window);

}  // namespace halvera::display
