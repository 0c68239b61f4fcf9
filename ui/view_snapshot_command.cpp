#include "ui/view_snapshot_command.h"

#include <QFileDialog>
#include <QImageWriter>
#include <QMessageBox>
#include <cstdint>
#include <vector>

#include "playback/playback_context.h"
#include "video/snapshot_bitmap.h"

namespace halvera::ui {
namespace {

using playback::PlayState;

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::optional<QString> chooseViewPathInDialog(QWidget& owner) {
    QFileDialog dialog(&owner, QString(), QString(), toQString(kViewSnapshotFilterText));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(toQString(kViewSnapshotDefaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QImage keptPicturePart(playback::PlaybackContext& context, const ShownSource& shownSource) {
    // The snapshot's own conversion, rows bottom up, then the part on screen.
    return context.frameImage().readPicture(
        [&](std::span<const std::uint8_t> bytes, const playback::FrameImage::Kept& kept) -> QImage {
            const auto width = static_cast<std::int32_t>(kept.width);
            const auto height = static_cast<std::int32_t>(kept.height);
            if (bytes.empty() || width <= 0 || height <= 0) return {};
            std::vector<std::uint8_t> rows(video::bitmapImageSize(width, height));
            if (!video::convertFrameToBgr(bytes, rows, width, height, kept.colours)) return {};
            const QImage bottomUp(rows.data(), width, height, static_cast<qsizetype>(video::bitmapRowSize(width)),
                                  QImage::Format_BGR888);
            const QRect whole(0, 0, width, height);
            const QRect part = shownSource(whole.size()).intersected(whole);
            return bottomUp.mirrored(false, true).copy(part.isEmpty() ? whole : part);
        });
}

void saveViewSnapshot(playback::PlaybackContext& context, const ShownSource& shownSource, QWidget& owner,
                      const SnapshotPathChooser& choosePath) {
    bool pausedHere = false;
    if (context.state() == PlayState::Playing) {
        context.togglePause();
        pausedHere = true;
    }
    if (context.state() != PlayState::Paused) return;
    const std::optional<QString> path = choosePath(owner);
    if (path) {
        const QImage part = keptPicturePart(context, shownSource);
        if (!part.isNull()) {
            QImageWriter writer(*path, "png");
            if (!writer.write(part)) {
                QMessageBox box(QMessageBox::Warning, owner.windowTitle(), writer.errorString(), QMessageBox::Ok,
                                &owner);
                box.exec();
            }
        }
    }
    if (pausedHere) context.togglePause();
}

}  // namespace halvera::ui
