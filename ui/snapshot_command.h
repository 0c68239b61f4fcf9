// The Snapshot command (Ctrl+A, the menus' Snapshot and the Map button):
// pauses playback, asks where to save the picture and saves it as a 24-bit
// bitmap file, then resumes playback if the command paused it.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

class QWidget;

namespace halvera::playback {
class PlaybackContext;
}

namespace halvera::ui {

// The save dialog's one filter and its default extension.
inline constexpr std::string_view kSnapshotFilterText = "BMP File (*.bmp)";
inline constexpr std::string_view kSnapshotDefaultExtension = "bmp";

// Asks the user where to save; nothing when the user cancels.
using SnapshotPathChooser = std::function<std::optional<QString>(QWidget& owner)>;

// The save dialog: the one filter, the default extension, no initial name,
// no question before an existing file is replaced.
std::optional<QString> chooseSnapshotPathInDialog(QWidget& owner);

// True when the file name's extension is "bmp" in any letter case.
bool hasBitmapExtension(const QString& path);

// The system's reason for an error number, as the user reads it.
QString snapshotFailureText(int error);
// Tells the user, in a message box over `owner`, why a picture's file could
// not be saved; returns when the box is closed.
void showSaveFailure(QWidget& owner, const QString& reason);
// The same for the snapshot's file, with the system's reason.
void showSnapshotFailure(QWidget& owner, int error);

// The frame of the commands that save the picture: pauses playback if it
// plays, asks for the path only while paused, saves to it unless the user
// cancels, then resumes playback if this paused it.
void saveWhilePaused(playback::PlaybackContext& context, QWidget& owner, const SnapshotPathChooser& choosePath,
                     const std::function<void(const QString& path)>& save);

// The command. The dialog is shown only while playback is paused (after
// the command's own pause). A file that cannot be created or written is
// reported with the system's reason; nothing else is ever said.
void takeSnapshot(playback::PlaybackContext& context, QWidget& owner, const SnapshotPathChooser& choosePath);

}  // namespace halvera::ui
