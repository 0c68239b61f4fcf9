// Shows decoded 4:2:0 pictures in a picture window: each picture goes to an
// off-screen YV12 surface, copied or, when it comes with a keeper, by
// reference, and is shown as the window's view says, by default stretched
// over the window's whole client area (the aspect ratio is not kept).
//
// Empty after construction or release, ready after a successful create. All
// calls but the destructor come from the video thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/display/display.h"
#include "platform/display/display_types.h"
#include "platform/display/picture_colours.h"
#include "platform/display/picture_planes.h"
#include "platform/display/picture_target.h"
#include "platform/display/window_handle.h"
#include "playback/surface_format.h"

namespace halvera::video {

// The pixel format of the off-screen surface, as the playback loops ask for it.
using SurfaceFormat = playback::SurfaceFormat;

class VideoPresenter {
public:
    VideoPresenter() = default;
    virtual ~VideoPresenter();
    VideoPresenter(const VideoPresenter&) = delete;
    VideoPresenter& operator=(const VideoPresenter&) = delete;

    // Binds the presenter to a picture window and makes its surfaces for
    // pictures of width x height. False for a window of 0 or all ones
    // (before anything is made), or when any step fails; what was made
    // stays held until release. Only YV12 presenters show pictures.
    bool create(SurfaceFormat format, display::WindowHandle window, std::uint32_t width, std::uint32_t height);

    // Shows a picture of the create size: `luma` rows of width bytes, the two
    // chroma planes of width / 2 bytes by height / 2 rows. The first chroma
    // plane goes to the surface's V plane, the second to its U plane; their
    // values read as `colours` say. The picture shown last, presented again
    // in the same colours over an area of the same size, is not blitted
    // again: it is on screen already.
    // 1: shown, or nothing to do (not ready, or a plane missing);
    // 0: the surface could not be locked (after one restore and one retry
    // when it was lost) or the picture could not be shown.
    int present(const std::uint8_t* luma, const std::uint8_t* firstChroma, const std::uint8_t* secondChroma,
                display::PictureColours colours = {});

    // The same for a picture held by reference (with a keeper): the surface
    // shows its planes without copying them, and keeps them until the next
    // picture. A picture without a keeper is copied as above, with its
    // pitches. The same picture again over the same area and view is not
    // shown again.
    int present(const display::PicturePlanes& picture, display::PictureColours colours = {});

    void release();

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    display::WindowHandle window() const { return window_; }
    bool isReady() const { return display_ && primary_ && offscreen_; }

private:
    display::DisplayResult lockOffscreen();
    // Shows the surface's picture unless it is on screen already.
    int show(bool changed);

    std::unique_ptr<display::Display> display_;
    std::unique_ptr<display::PrimarySurface> primary_;
    std::unique_ptr<display::OffscreenSurface> offscreen_;
    display::SurfaceDescription description_;
    // The area over which the surface's picture was last shown; none when
    // the picture on screen may differ from the surface's.
    std::optional<display::Rect> shownDestination_;
    std::optional<display::PictureView> shownView_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    display::WindowHandle window_ = display::kNoWindow;
};

}  // namespace halvera::video
