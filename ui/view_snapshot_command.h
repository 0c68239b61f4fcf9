// The review menu's Save View (S): saves the part of the picture that is on
// screen, at the picture's own resolution of that part, as a PNG file: the
// whole picture at zoom 1, the enlarged part when zoomed in. Like Snapshot
// it pauses playback around the save dialog and resumes it afterwards.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>
#include <string_view>

#include "ui/snapshot_command.h"

class QWidget;

namespace halvera::playback {
class PlaybackContext;
}

namespace halvera::ui {

inline constexpr std::string_view kViewSnapshotFilterText = "PNG File (*.png)";
inline constexpr std::string_view kViewSnapshotDefaultExtension = "png";

// The save dialog: the one filter and the default extension.
std::optional<QString> chooseViewPathInDialog(QWidget& owner);

// The part of a picture of a given size that is on screen.
using ShownSource = std::function<QRect(QSize picture)>;

// The kept picture's part on screen, converted as the screen shows it; a
// null image while no picture is kept.
QImage keptPicturePart(playback::PlaybackContext& context, const ShownSource& shownSource);

// The command. A file that cannot be written is reported in a message box.
void saveViewSnapshot(playback::PlaybackContext& context, const ShownSource& shownSource, QWidget& owner,
                      const SnapshotPathChooser& choosePath);

}  // namespace halvera::ui
