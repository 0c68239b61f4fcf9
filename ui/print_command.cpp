/*
 * Puts the print command's question and its messages to the user in modal dialogs over the owner
 * window, each blocking until it is closed.
 */
#include "ui/print_command.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace halvera::ui {

QPrinterInfo DialogPrintDesk::defaultPrinter() { return QPrinterInfo::defaultPrinter(); }

bool DialogPrintDesk::confirmPrint(QPrinter& printer) {
    // The dialog works on the caller's printer, so the user's choices are in `printer` when this
    // returns.
    QPrintDialog dialog(&printer, &owner_);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

void DialogPrintDesk::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, owner_.windowTitle(), text, QMessageBox::Ok, &owner_);
    box.exec();
}

}  // namespace halvera::ui
