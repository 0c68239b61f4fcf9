// What the video loop needs from the picture presenter. The window adapts
// the real presenter to it; tests record what they were given.
#pragma once

#include <cstdint>

#include "platform/display/picture_colours.h"
#include "playback/playback_window.h"
#include "playback/surface_format.h"

namespace halvera::playback {

// Used by the video loop thread only: `create` at the start of a run,
// `present` for every picture, `release` at the end.
class FramePresenter {
public:
    virtual ~FramePresenter() = default;

    virtual bool create(SurfaceFormat format, PictureHandle window, std::uint32_t width,
                        std::uint32_t height) = 0;
    // Tightly packed 4:2:0 planes of the size given to `create`: the luma
    // plane, then the plane that goes first after it (Cr), then Cb.
    // 1: shown or nothing to do; 0: the picture could not be shown.
    virtual int present(const std::uint8_t* luma, const std::uint8_t* firstChroma,
                        const std::uint8_t* secondChroma) = 0;
    virtual void release() = 0;
    // How the values of the pictures presented from now on read as colours
    // (the description the stream signals); BT.601 limited range until set.
    virtual void setColours(display::PictureColours) {}
};

}  // namespace halvera::playback
