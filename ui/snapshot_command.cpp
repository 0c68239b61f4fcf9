#include "ui/snapshot_command.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <cstring>

#include "playback/playback_context.h"
#include "video/snapshot_bitmap.h"

namespace halvera::ui {
namespace {

using playback::PlayState;

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::optional<QString> chooseSnapshotPathInDialog(QWidget& owner) {
    QFileDialog dialog(&owner, QString(), QString(), toQString(kSnapshotFilterText));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(toQString(kSnapshotDefaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QString snapshotFailureText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void showSnapshotFailure(QWidget& owner, int error) {
    QMessageBox box(QMessageBox::Warning, owner.windowTitle(), snapshotFailureText(error), QMessageBox::Ok, &owner);
    box.exec();
}

bool hasBitmapExtension(const QString& path) {
    return QFileInfo(path).suffix().compare(toQString(kSnapshotDefaultExtension), Qt::CaseInsensitive) == 0;
}

void takeSnapshot(playback::PlaybackContext& context, QWidget& owner, const SnapshotPathChooser& choosePath) {
    bool pausedHere = false;
    if (context.state() == PlayState::Playing) {
        context.togglePause();
        pausedHere = true;
    }
    if (context.state() != PlayState::Paused) return;
    const std::optional<QString> path = choosePath(owner);
    if (path && hasBitmapExtension(*path)) {
        const video::SnapshotWrite write = video::writeSnapshotBitmap(context, QFile::encodeName(*path).toStdString());
        // A file that could not be made must not pass for a saved picture.
        if (write.outcome == video::SnapshotWrite::Outcome::FileFailed) showSnapshotFailure(owner, write.error);
    }
    if (pausedHere) context.togglePause();
}

}  // namespace halvera::ui
