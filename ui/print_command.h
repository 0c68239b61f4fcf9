// The Print Current Image command with the window's own dialogs: the
// system's default printer, the print dialog and plain message boxes.
#pragma once

#include "video/picture_printer.h"

class QWidget;

namespace halvera::ui {

class DialogPrintDesk : public video::PrintDesk {
public:
    explicit DialogPrintDesk(QWidget& owner) : owner_(owner) {}

    QPrinterInfo defaultPrinter() override;
    // Prints all pages: no selection, no page range, no printing to a file.
    bool confirmPrint(QPrinter& printer) override;
    void showMessage(const QString& text) override;

private:
    QWidget& owner_;
};

}  // namespace halvera::ui
