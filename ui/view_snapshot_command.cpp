/*
 * Saves the on-screen part of the kept picture as a PNG file. saveViewSnapshot() runs inside
 * saveWhilePaused(), and keptPicturePart() converts, flips and crops the picture once a path has
 * been chosen.
 */
#include "ui/view_snapshot_command.h"

#include <QImageWriter>
#include <cstdint>
#include <vector>

#include "playback/playback_context.h"
#include "ui/file_dialog.h"
#include "video/snapshot_bitmap.h"

namespace halvera::ui {

std::optional<QString> chooseViewPathInDialog(QWidget& owner) {
    return askForFileToSave(owner, kViewSnapshotFilterText, kViewSnapshotDefaultExtension);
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
            // This image only borrows the memory of `rows`; the flip and the copy below make
            // images of their own, so the result outlives the buffer.
            const QImage bottomUp(rows.data(), width, height, static_cast<qsizetype>(video::bitmapRowSize(width)),
                                  QImage::Format_BGR888);
            const QRect whole(0, 0, width, height);
            // Clipped because copy() would fill anything outside the picture with blank pixels:
            // 100 x 100 at (600, 400) in a 640 x 480 picture becomes 40 x 80.
            const QRect part = shownSource(whole.size()).intersected(whole);
            // Flipped before cropping, since the part is counted from the top row. An empty part
            // means the whole picture.
            return bottomUp.mirrored(false, true).copy(part.isEmpty() ? whole : part);
        });
}

void saveViewSnapshot(playback::PlaybackContext& context, const ShownSource& shownSource, QWidget& owner,
                      const SnapshotPathChooser& choosePath) {
    saveWhilePaused(context, owner, choosePath, [&](const QString& path) {
        const QImage part = keptPicturePart(context, shownSource);
        if (part.isNull()) return;
        // The format is named here, so the file is a PNG whatever extension the path has.
        QImageWriter writer(path, "png");
        if (!writer.write(part)) showSaveFailure(owner, writer.errorString());
    });
}

}  // namespace halvera::ui
