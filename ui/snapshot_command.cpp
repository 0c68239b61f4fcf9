/*
 * Saves the picture on show as a bitmap file while playback stands still. takeSnapshot() hands its
 * writing step to saveWhilePaused(), which does the pausing, asking and resuming and also serves
 * other save commands.
 */
#include "ui/snapshot_command.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstring>

#include "playback/playback_context.h"
#include "ui/file_dialog.h"
#include "video/snapshot_bitmap.h"

namespace halvera::ui {
namespace {

using playback::PlayState;

// The size is passed along because a string_view need not end in a null character.
QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::optional<QString> chooseSnapshotPathInDialog(QWidget& owner) {
    return askForFileToSave(owner, kSnapshotFilterText, kSnapshotDefaultExtension, QFileDialog::DontConfirmOverwrite);
}

// strerror() answers in the locale's encoding, hence the local 8-bit conversion.
QString snapshotFailureText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void showSaveFailure(QWidget& owner, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, owner.windowTitle(), reason, QMessageBox::Ok, &owner);
    box.exec();
}

void showSnapshotFailure(QWidget& owner, int error) { showSaveFailure(owner, snapshotFailureText(error)); }

bool hasBitmapExtension(const QString& path) {
    // Only the text after the last dot counts: "a.b.BMP" passes, "shot" has an empty suffix and
    // does not.
    return QFileInfo(path).suffix().compare(toQString(kSnapshotDefaultExtension), Qt::CaseInsensitive) == 0;
}

void saveWhilePaused(playback::PlaybackContext& context, QWidget& owner, const SnapshotPathChooser& choosePath,
                     const std::function<void(const QString& path)>& save) {
    bool pausedHere = false;
    if (context.state() == PlayState::Playing) {
        context.togglePause();
        pausedHere = true;
    }
    // Leaves without asking when nothing is playing or paused, and also when the pause above did
    // not take.
    if (context.state() != PlayState::Paused) return;
    // The save runs before playback resumes, so the picture written is the one the user paused on.
    if (const std::optional<QString> path = choosePath(owner)) save(*path);
    if (pausedHere) context.togglePause();
}

void takeSnapshot(playback::PlaybackContext& context, QWidget& owner, const SnapshotPathChooser& choosePath) {
    saveWhilePaused(context, owner, choosePath, [&](const QString& path) {
        // A path with another extension ends the command with no file and no message.
        if (!hasBitmapExtension(path)) return;
        const video::SnapshotWrite write = video::writeSnapshotBitmap(context, QFile::encodeName(path).toStdString());
        // A file that could not be made must not pass for a saved picture.
        if (write.outcome == video::SnapshotWrite::Outcome::FileFailed) showSnapshotFailure(owner, write.error);
    });
}

}  // namespace halvera::ui
