// Every command number and what it does: the command table, and the two
// dispatches that depend on the play state (the Play button and the
// Play/Pause command). A command without an entry (Mute among them) does
// nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/command_ids.h"
#include "ui/snapshot_command.h"

namespace halvera::playback {
class PlaybackContext;
}
namespace halvera::video {
class PrintDesk;
}

namespace halvera::ui {

class PlayerWindow;

class PlayerCommands {
public:
    PlayerCommands(PlayerWindow& window, playback::PlaybackContext& context);
    ~PlayerCommands();
    PlayerCommands(const PlayerCommands&) = delete;
    PlayerCommands& operator=(const PlayerCommands&) = delete;

    // Runs the command; false when the number has no handler.
    bool dispatch(std::uint16_t number);
    bool dispatch(Command command) { return dispatch(commandNumber(command)); }

    // True when the table has a handler for the number.
    static bool hasHandler(std::uint16_t number);

    void playPause();   // Ctrl+P and the menus' Play/Pause
    void playButton();  // the Play button
    void takeSnapshot();          // Ctrl+A, the menus' Snapshot and the Map button
    void printCurrentPicture();   // the menus' Print Current Image
    void saveView();              // the review menu's Save View

    // The save dialog of the snapshot; tests put in their own.
    void setSnapshotPathChooser(SnapshotPathChooser chooser) { chooseSnapshotPath_ = std::move(chooser); }
    // The save dialog of Save View; tests put in their own.
    void setViewPathChooser(SnapshotPathChooser chooser) { chooseViewPath_ = std::move(chooser); }
    // The printer and dialogs of printing (not owned); null for the real ones.
    void setPrintDesk(video::PrintDesk* desk) { printDesk_ = desk; }

    PlayerWindow& window() { return window_; }
    playback::PlaybackContext& context() { return context_; }

private:
    void restartStoppedRun();

    PlayerWindow& window_;
    playback::PlaybackContext& context_;
    SnapshotPathChooser chooseSnapshotPath_;
    SnapshotPathChooser chooseViewPath_;
    std::unique_ptr<video::PrintDesk> dialogPrintDesk_;
    video::PrintDesk* printDesk_ = nullptr;
};

}  // namespace halvera::ui
