#include "video/picture_printer.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <memory>

#include "playback/playback_context.h"
#include "video/print_placement.h"
#include "video/print_texts.h"
#include "video/snapshot_bitmap.h"

namespace halvera::video {
namespace {

using playback::PlayState;

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Resumes playback on leaving, when the command paused it.
class PauseForCommand {
public:
    explicit PauseForCommand(playback::PlaybackContext& context) : context_(context) {
        if (context_.state() == PlayState::Playing) {
            context_.togglePause();
            paused_ = true;
        }
    }
    ~PauseForCommand() {
        if (paused_) context_.togglePause();
    }
    PauseForCommand(const PauseForCommand&) = delete;
    PauseForCommand& operator=(const PauseForCommand&) = delete;

private:
    playback::PlaybackContext& context_;
    bool paused_ = false;
};

// The picture as printed goes through a file only this user can read,
// created anew under a name nobody can foresee in the system's temporary
// folder (where the system allows, with no name at all), and is read back
// from the same open file. The file is removed when its object goes, in
// every outcome.
std::unique_ptr<QTemporaryFile> newPrintFile() {
    return std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/halvera-print-XXXXXX.bmp"));
}

QImage pictureThroughFile(playback::PlaybackContext& context, QTemporaryFile& file, QString& error) {
    if (!file.open()) {
        error = file.errorString();
        return {};
    }
    writeSnapshotBitmap(context, file.handle());
    file.seek(0);
    QImageReader reader(&file, "bmp");
    QImage picture = reader.read();
    if (picture.isNull()) error = reader.errorString();
    return picture;
}

}  // namespace

PrintOutcome printCurrentPicture(playback::PlaybackContext& context, PrintDesk& desk) {
    const PauseForCommand pause(context);
    if (context.state() != PlayState::Paused) return PrintOutcome::NotPaused;

    const std::unique_ptr<QTemporaryFile> printFile = newPrintFile();
    QString loadError;
    const QImage picture = pictureThroughFile(context, *printFile, loadError);
    if (picture.isNull()) {
        desk.showMessage(loadError);
        return PrintOutcome::LoadFailed;
    }
    const QImage paintable = picture.convertToFormat(QImage::Format_RGB32);
    if (paintable.isNull()) {
        desk.showMessage(toQString(kBitmapResourceText));
        return PrintOutcome::NoBitmapResources;
    }

    const QPrinterInfo defaultPrinter = desk.defaultPrinter();
    const bool printerKnown = !defaultPrinter.isNull();
    std::unique_ptr<QPrinter> printer = printerKnown
                                            ? std::make_unique<QPrinter>(defaultPrinter, QPrinter::HighResolution)
                                            : std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (printerKnown && !printer->isValid()) {
        desk.showMessage(toQString(kCannotFindPrinterText));
        return PrintOutcome::PrinterUnavailable;
    }
    printer->setDocName(QString());

    if (!desk.confirmPrint(*printer)) return PrintOutcome::Cancelled;

    QPainter painter;
    if (!printerKnown || !printer->isValid() || !painter.begin(printer.get())) {
        desk.showMessage(toQString(kUnableToFindPrinterText));
        return PrintOutcome::NoPrinter;
    }
    // Measured after the dialog, so that the page the user settled on there
    // (printer, paper, orientation) is the page the picture is placed on.
    const std::int32_t pageWidth = printPageWidth(printer->widthMM(), printer->logicalDpiX());
    const PrintPlacement place = placePrintedPicture(pageWidth, printer->height(), paintable.width(), paintable.height());
    painter.drawImage(QRect(place.left, place.top, place.width, place.height), paintable);
    painter.end();
    return PrintOutcome::Printed;
}

}  // namespace halvera::video
