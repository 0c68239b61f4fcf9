// A real player window, initialised and shown, whose commands are recorded
// and whose open dialog answers "cancelled".
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <vector>

#include "playback/play_state.h"
#include "ui/command_ids.h"
#include "ui/player_window.h"

namespace halvera::ui::test {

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
