/*
 * Shows planar pictures in a window by copying each into an off-screen surface and blitting that
 * to a primary surface clipped to the window. A successful create has to come first, because
 * present does nothing until the display and both surfaces exist. Between calls, shownDestination_
 * remembers where the surface's content was last blitted, which lets present skip the blit when
 * neither the bytes, the colours nor the area changed.
 */
#include "video/video_presenter.h"

#include "video/yv12_picture_copy.h"

namespace halvera::video {
namespace {

using display::DisplayResult;
using display::PixelFormat;

PixelFormat pixelFormatOf(SurfaceFormat format) {
    switch (format) {
        case SurfaceFormat::Yuy2: return PixelFormat::Yuy2;
        case SurfaceFormat::Rgb32: return PixelFormat::Rgb32;
        case SurfaceFormat::Yv12: return PixelFormat::Yv12;
    }
    return PixelFormat::None;
}

}  // namespace

VideoPresenter::~VideoPresenter() {
    release();
    width_ = 0;
    height_ = 0;
    window_ = display::kNoWindow;
}

bool VideoPresenter::create(SurfaceFormat format, display::WindowHandle window, std::uint32_t width,
                            std::uint32_t height) {
    if (!display::isUsableWindowHandle(window)) return false;
    // A refused handle returns before this, leaving an earlier setup intact; a failure after it
    // leaves the presenter not ready, since offscreen_ is filled last.
    release();
    window_ = window;
    display_ = display::Display::create();
    if (!display_) return false;
    if (display_->setCooperativeWindow(window) != DisplayResult::Ok) return false;
    if (display_->createPrimarySurface(primary_) != DisplayResult::Ok) return false;
    if (primary_->clipToWindow(window) != DisplayResult::Ok) return false;
    description_ = {};
    shownDestination_.reset();
    width_ = width;
    height_ = height;
    return display_->createOffscreenSurface(pixelFormatOf(format), width, height, offscreen_) == DisplayResult::Ok;
}

DisplayResult VideoPresenter::lockOffscreen() {
    DisplayResult result = offscreen_->lock(description_);
    if (result == DisplayResult::SurfaceLost) {
        shownDestination_.reset();  // what the surface held is gone
        offscreen_->restore();
        result = offscreen_->lock(description_);
    }
    return result;
}

int VideoPresenter::present(const std::uint8_t* luma, const std::uint8_t* firstChroma,
                            const std::uint8_t* secondChroma, display::PictureColours colours) {
    if (!isReady() || !luma || !firstChroma || !secondChroma) return 1;
    if (lockOffscreen() != DisplayResult::Ok) return 0;
    // Stays true when the copy below is skipped, so such a surface is blitted on every call.
    bool changed = true;
    if (description_.memory && description_.format == PixelFormat::Yv12)
        changed = copyPictureToYv12({luma, firstChroma, secondChroma, width_}, description_);
    // New colours alter the look of identical bytes, so they force a blit too.
    if (offscreen_->colours() != colours) {
        offscreen_->setColours(colours);
        changed = true;
    }
    offscreen_->unlock();

    const display::Rect source{0, 0, static_cast<std::int32_t>(description_.width),
                               static_cast<std::int32_t>(description_.height)};
    const std::optional<display::Rect> destination = display::clientRect(window_);
    if (!destination) {
        shownDestination_.reset();
        return 0;
    }
    // The same picture again (the paused picture every 40 ms) over the same
    // area is on screen already: no conversion and no repaint.
    if (!changed && shownDestination_ == destination) return 1;
    const bool shown = primary_->blit(*destination, *offscreen_, source) == DisplayResult::Ok;
    // Forgetting the area after a failed blit makes the next call try again, even though its copy
    // will then find the bytes unchanged.
    shownDestination_ = shown ? destination : std::nullopt;
    return shown ? 1 : 0;
}

void VideoPresenter::release() {
    shownDestination_.reset();
    if (!display_) return;
    // Both surfaces go before the display that created them.
    primary_.reset();
    offscreen_.reset();
    display_.reset();
}

}  // namespace halvera::video
