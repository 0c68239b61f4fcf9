/*
 * Passes the video loop's calls on to the video presenter and keeps the picture area informed. A
 * successful create switches the area to presenting, and release switches it back to its idle
 * bitmap.
 */
#include "ui/picture_presenter.h"

namespace halvera::ui {

playback::PictureHandle toPictureHandle(display::WindowHandle handle) {
    // The step through uintptr_t gives an integer of pointer width, which the cast to the playback
    // handle needs.
    return reinterpret_cast<playback::PictureHandle>(static_cast<std::uintptr_t>(handle));
}

display::WindowHandle toDisplayHandle(playback::PictureHandle handle) {
    return static_cast<display::WindowHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

bool PicturePresenter::create(playback::SurfaceFormat format, playback::PictureHandle window, std::uint32_t width,
                              std::uint32_t height) {
    const bool made = presenter_.create(format, toDisplayHandle(window), width, height);
    // After a failed create the area's presenting state is left as it was.
    if (made) area_.setPresenting(true);
    return made;
}

int PicturePresenter::present(const std::uint8_t* luma, const std::uint8_t* firstChroma,
                              const std::uint8_t* secondChroma) {
    return presenter_.present(luma, firstChroma, secondChroma, colours_);
}

int PicturePresenter::presentPicture(const display::PicturePlanes& picture) {
    return presenter_.present(picture, colours_);
}

void PicturePresenter::release() {
    presenter_.release();
    // Told last, because this clears the area's picture, which the presenter must no longer be
    // using.
    area_.setPresenting(false);
}

}  // namespace halvera::ui
