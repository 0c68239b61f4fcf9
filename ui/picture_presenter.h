// The presenter that the video loop drives, over the video layer's
// VideoPresenter: it names the picture area by its display handle, and
// tells the area when pictures start and stop, so that the area shows its
// idle bitmap outside a run.
#pragma once

#include <cstdint>

#include "platform/display/window_handle.h"
#include "playback/frame_presenter.h"
#include "ui/picture_area.h"
#include "video/video_presenter.h"

namespace halvera::ui {

// The picture area's handle as playback passes it around, and back.
playback::PictureHandle toPictureHandle(display::WindowHandle handle);
display::WindowHandle toDisplayHandle(playback::PictureHandle handle);

class PicturePresenter final : public playback::FramePresenter {
public:
    explicit PicturePresenter(PictureArea& area) : area_(area) {}

    bool create(playback::SurfaceFormat format, playback::PictureHandle window, std::uint32_t width,
                std::uint32_t height) override;
    int present(const std::uint8_t* luma, const std::uint8_t* firstChroma,
                const std::uint8_t* secondChroma) override;
    int presentPicture(const display::PicturePlanes& picture) override;
    void release() override;
    void setColours(display::PictureColours colours) override { colours_ = colours; }

private:
    PictureArea& area_;
    video::VideoPresenter presenter_;
    display::PictureColours colours_;  // video loop thread only
};

}  // namespace halvera::ui
