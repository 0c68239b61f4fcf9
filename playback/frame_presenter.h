// What the video loop needs from the picture presenter. The window adapts
// the real presenter to it; tests record what they were given.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display/picture_colours.h"
#include "platform/display/picture_planes.h"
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
    // The same picture as decoded, with its pitches, and held by reference
    // when it has a keeper: a presenter that can show it so takes it
    // without copying. This one lays the planes out tightly, in one buffer
    // kept from call to call as a decoder's, and presents them as above.
    virtual int presentPicture(const display::PicturePlanes& picture) {
        const auto packed = [](std::int32_t pitch, std::uint32_t width) { return pitch == std::int32_t(width); };
        if (!picture.hasPlanes() ||
            (packed(picture.lumaPitch, picture.width) && packed(picture.chromaPitch, picture.width / 2)))
            return present(picture.luma, picture.cr, picture.cb);
        const std::size_t width = picture.width, height = picture.height, chromaWidth = width / 2;
        packed_.resize(width * height + 2 * chromaWidth * (height / 2));
        std::uint8_t* const luma = packed_.data();
        std::uint8_t* const cr = luma + width * height;
        std::uint8_t* const cb = cr + chromaWidth * (height / 2);
        for (std::size_t row = 0; row < height; ++row)
            std::memcpy(luma + row * width, picture.luma + row * std::size_t(picture.lumaPitch), width);
        for (std::size_t row = 0; row < height / 2 && chromaWidth > 0; ++row) {
            std::memcpy(cr + row * chromaWidth, picture.cr + row * std::size_t(picture.chromaPitch), chromaWidth);
            std::memcpy(cb + row * chromaWidth, picture.cb + row * std::size_t(picture.chromaPitch), chromaWidth);
        }
        return present(luma, cr, cb);
    }
    virtual void release() = 0;
    // How the values of the pictures presented from now on read as colours
    // (the description the stream signals); BT.601 limited range until set.
    virtual void setColours(display::PictureColours) {}

private:
    std::vector<std::uint8_t> packed_;  // for presentPicture
};

}  // namespace halvera::playback
