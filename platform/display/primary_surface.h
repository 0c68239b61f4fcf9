// The primary surface: what is on screen. Here it is the client area of one
// picture window, chosen with clipToWindow; a blit converts the part of an
// off-screen surface's picture that the window's view shows, scaled once to
// the view's area, and hands the result to that window, which paints it
// unscaled on its own thread.
#pragma once

#include <QImage>
#include <array>
#include <optional>

#include "platform/display/display_types.h"
#include "platform/display/offscreen_surface.h"
#include "platform/display/picture_target.h"
#include "platform/display/stretch_converter.h"
#include "platform/display/window_handle.h"

namespace halvera::display {

class PrimarySurface {
public:
    // Pictures go to this window from now on; it must be a registered one.
    DisplayResult clipToWindow(WindowHandle window);

    // Shows `source` in `destination` (the client rectangle of the window,
    // from clientRect) as the window's view of it says: by default all of
    // it stretched over all of the destination. The source rectangle must
    // be the whole source surface; the picture attached to the surface is
    // shown when there is one, else its memory. An empty destination or
    // view shows nothing.
    DisplayResult blit(const Rect& destination, OffscreenSurface& source, const Rect& sourceRect);

    // The window's view of a picture of the source's size; none for a
    // window gone.
    std::optional<PictureView> viewOf(const OffscreenSurface& source) const;

private:
    QImage& nextPicture(int width, int height);
    // While the window shows an overview beside a zoomed view: the whole
    // picture, made small for it.
    void deliverOverview(const OffscreenSurface& source, const SurfaceDescription& contents);

    WindowHandle window_ = kNoWindow;
    StretchConverter converter_;
    StretchConverter overviewConverter_;  // a scaler of its own: another size
    // Pictures are made in turn in one of two images; an image that the
    // window still holds is not written to but replaced.
    std::array<QImage, 2> pictures_;
    std::size_t nextPicture_ = 0;
};

// The client rectangle of a window, at (0, 0); none for an unknown window.
std::optional<Rect> clientRect(WindowHandle window);

}  // namespace halvera::display
