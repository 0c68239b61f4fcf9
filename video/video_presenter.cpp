/*
 * Takes 4:2:0 pictures through an off-screen surface to the window, skipping the blit when nothing
 * changed. Once create has made the display and its surfaces, each present locks the off-screen
 * surface, attaches or copies the picture, unlocks it and lets show decide whether to blit. That
 * decision rests on the destination and view remembered from the last successful blit, which are
 * forgotten when the screen may no longer match the surface.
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
    // Tested before release, so a refused window leaves an earlier, working presenter as it was.
    if (!display::isUsableWindowHandle(window)) return false;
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
        shownView_.reset();
        // One restore and one retry only; if the second lock fails too, its result goes back and
        // present returns 0.
        offscreen_->restore();
        result = offscreen_->lock(description_);
    }
    return result;
}

int VideoPresenter::present(const std::uint8_t* luma, const std::uint8_t* firstChroma,
                            const std::uint8_t* secondChroma, display::PictureColours colours) {
    display::PicturePlanes picture;
    picture.luma = luma;
    picture.cr = firstChroma;
    picture.cb = secondChroma;
    picture.lumaPitch = static_cast<std::int32_t>(width_);
    picture.chromaPitch = static_cast<std::int32_t>(width_ / 2);
    picture.width = width_;
    picture.height = height_;
    return present(picture, colours);
}

int VideoPresenter::present(const display::PicturePlanes& picture, display::PictureColours colours) {
    if (!isReady() || !picture.hasPlanes()) return 1;
    // The picture the surface holds by reference, before the lock lets it go.
    const display::PicturePlanes held = offscreen_->attached();
    if (lockOffscreen() != DisplayResult::Ok) return 0;
    bool changed = true;
    // A picture goes by reference only at exactly the create size; if attaching fails, it falls
    // through to the copy.
    if (picture.keeper && picture.width == width_ && picture.height == height_ &&
        offscreen_->attach(picture) == DisplayResult::Ok) {
        changed = !picture.isSamePicture(held);
    } else if (description_.memory && description_.format == PixelFormat::Yv12) {
        // Equal bytes alone do not prove the screen is current: if an attached picture was shown
        // last, the surface's own memory may still hold an older picture equal to this one, so
        // that case counts as changed too.
        changed = copyPictureToYv12({picture.luma, picture.cr, picture.cb, picture.lumaPitch, picture.chromaPitch},
                                    description_) ||
                  held.hasPlanes();
    }
    // New colours or a new sample aspect alter how the same bytes look, so either one forces a
    // blit.
    if (offscreen_->colours() != colours) {
        offscreen_->setColours(colours);
        changed = true;
    }
    if (offscreen_->sampleAspect() != picture.sampleAspect) {
        offscreen_->setSampleAspect(picture.sampleAspect);
        changed = true;
    }
    offscreen_->unlock();
    return show(changed);
}

int VideoPresenter::show(bool changed) {
    const display::Rect source{0, 0, static_cast<std::int32_t>(description_.width),
                               static_cast<std::int32_t>(description_.height)};
    const std::optional<display::Rect> destination = display::clientRect(window_);
    if (!destination) {
        shownDestination_.reset();
        return 0;
    }
    // The same picture again (the paused picture every 40 ms) over the same
    // area in the same view is on screen already: no conversion and no
    // repaint. A new view (a zoom while paused) shows it again.
    const std::optional<display::PictureView> view = primary_->viewOf(*offscreen_);
    // A missing view on either side counts as different, so the picture is blitted again.
    const auto sameView = [&] {
        return view && shownView_ && view->area == shownView_->area && view->source == shownView_->source;
    };
    if (!changed && shownDestination_ == destination && sameView()) return 1;
    const bool shown = primary_->blit(*destination, *offscreen_, source) == DisplayResult::Ok;
    // A failed blit is not remembered, so the next present tries again even with the same picture.
    shownDestination_ = shown ? destination : std::nullopt;
    shownView_ = shown ? view : std::nullopt;
    return shown ? 1 : 0;
}

// The surfaces go before the display that made them. Size and window are kept, so width(),
// height() and window() still give the old values afterwards, while isReady() turns false.
void VideoPresenter::release() {
    shownDestination_.reset();
    shownView_.reset();
    if (!display_) return;
    primary_.reset();
    offscreen_.reset();
    display_.reset();
}

}  // namespace halvera::video
