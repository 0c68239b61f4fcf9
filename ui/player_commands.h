// Every command number and what it does: the command table, and the two
// dispatches that depend on the play state (the Play button and the
// Play/Pause command). A command without an entry (Mute among them) does
// nothing.
#pragma once

#include <cstdint>

#include "command_ids.h"

namespace halvera::playback {
class PlaybackContext;
}

namespace halvera::ui {

class PlayerWindow;

class PlayerCommands {
public:
    PlayerCommands(PlayerWindow& window, playback::PlaybackContext& context) : window_(window), context_(context) {}

    // Runs the command; false when the number has no handler.
    bool dispatch(std::uint16_t number);
    bool dispatch(Command command) { return dispatch(commandNumber(command)); }

    // True when the table has a handler for the number.
    static bool hasHandler(std::uint16_t number);

    void playPause();   // Ctrl+P and the menus' Play/Pause
    void playButton();  // the Play button

    PlayerWindow& window() { return window_; }
    playback::PlaybackContext& context() { return context_; }

private:
    void restartStoppedRun();

    PlayerWindow& window_;
    playback::PlaybackContext& context_;
};

}  // namespace halvera::ui
