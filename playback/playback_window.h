// What playback needs from the player window. The real window implements it
// with Qt; tests implement it without a screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvera::playback {

// The picture area as the window names it for the presenter (for example
// the picture widget). Playback passes it through unchanged; null when the
// window has no picture area.
using PictureHandle = void*;

enum class MessageIcon { Information };

class PlaybackWindow {
public:
    virtual ~PlaybackWindow() = default;

    // ---- Called on the video loop thread. ----
    // Each of these hands its work to the window thread and returns at once,
    // without waiting for it: `stop` joins the loop from the window thread,
    // so a loop waiting for the window thread could wait forever.

    // A message box owned by no window.
    virtual void showMessage(std::string text, std::string caption, MessageIcon icon) = 0;
    // Restore the window out of the minimised or maximised state, then resize
    // it without moving it, on top of the window order, to an outer width of
    // videoWidth + 2 and an outer height of
    // baseWindowHeight - basePictureHeight + videoHeight.
    virtual void fitToPicture(std::int32_t videoWidth, std::int32_t videoHeight) = 0;
    // Invalidate the whole client area with the background erased.
    virtual void repaint() = 0;
    // The picture area for the presenter; must be safe to call from any thread
    // (a value stored when the window was built).
    virtual PictureHandle pictureArea() = 0;

    // ---- Called on the window thread, from the playback operations. ----

    // The caption of the button that plays and pauses (kPlayButtonPausedText
    // or kPlayButtonPlayingText).
    virtual void setPlayButtonText(std::string_view text) = 0;
    // The position slider's thumb, with redraw.
    virtual void setSliderPosition(int position) = 0;
    virtual void leaveFullScreen() = 0;
};

}  // namespace halvera::playback
