// A real player window, initialised and shown, whose commands are recorded
// and whose open dialog answers "cancelled"; and its parts as a user finds
// them on screen.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <vector>

#include "playback/play_state.h"
#include "ui/command_ids.h"
#include "ui/menu_language.h"
#include "ui/player_window.h"

class QMessageBox;
class QPushButton;
class QSlider;

namespace halvera::ui::test {

PictureArea& pictureArea(PlayerWindow& w);
QSlider& positionSlider(PlayerWindow& w);
// The button under the slider that sends `id`.
QPushButton& button(PlayerWindow& w, Command id);
// The language the main menu bar speaks; the window must show its menu bar.
MenuLanguage menuLanguage(PlayerWindow& w);
// The message boxes on screen.
std::vector<QMessageBox*> openMessageBoxes();

// The fixture recording: 352x288, 10 s of a moving test pattern.
QString fixtureRecording();
// 1920x1080, 1 s, no sound.
QString hdRecording();
// 176x144, 4 s, no sound.
QString tinyRecording();

class WindowTest : public testing::Test {
protected:
    void TearDown() override;

    // Makes, initialises and shows the window; `path` as from the command line.
    PlayerWindow& openWindow(const QString& path = {});
    // Waits up to 10 s for the play state.
    bool waitForState(playback::PlayState state);
    // Pauses a playing run and, when no picture is kept yet (a short
    // recording paused before its first one), steps to one; true once the
    // run is paused with a picture kept.
    bool pauseOnAKeptPicture();

    std::unique_ptr<PlayerWindow> window;
    std::vector<Command> commands;  // every command, in order
};

}  // namespace halvera::ui::test
