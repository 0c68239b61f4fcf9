// A CUPS scheduler of the test's own, with the CUPS-PDF printer as its only
// and default printer: its own configuration, spool, socket and output
// folder, so it disturbs neither the machine's printing nor other tests.
// Running cupsd and the PDF backend needs root.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace halvera::ui::test {

class PrivateCups {
public:
    PrivateCups() = default;
    // Stops the scheduler and removes everything the test made.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler, adds the printer, makes it the default and
    // points this process's CUPS clients at the scheduler. False with
    // `why()` when that cannot be done here.
    bool start();
    const QString& why() const { return why_; }

    QString printerName() const { return QStringLiteral("HalveraPDF"); }
    // Waits (up to two minutes) until no job is pending and a PDF file has
    // come out; its path, or empty.
    QString waitForPdf();
    // Jobs the scheduler has seen, finished or not.
    int jobCount();
    // The PDF files written so far.
    QStringList pdfFiles() const;

private:
    bool fail(const QString& why);
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    bool runClient(const QString& program, QStringList arguments, QString* output = nullptr);

    QTemporaryDir folder_;
    QString socket_;
    QString backendConfig_;
    QProcess scheduler_;
    QString why_;
};

}  // namespace halvera::ui::test
