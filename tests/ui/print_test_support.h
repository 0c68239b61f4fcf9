// Shared pieces of the printing tests: a private temporary folder for the
// print file, and a watch on the print file while the print dialog is up.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace halvera::ui::test {

// Points the system's temporary folder (TMPDIR) at a new empty folder for
// the life of the object.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder();
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    bool isValid() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }
    // Whatever is left in the folder: names, and files of this process
    // still open there (named or not).
    bool isEmpty() const;

private:
    QTemporaryDir folder_;
    QByteArray previous_;
    bool hadPrevious_;
};

// What the print file looked like while the print dialog was up. The file
// may have no name at all (the system can create temporary files that are
// never linked into the folder), so files are found through this process's
// open file descriptors.
struct PrintFileSeen {
    int count = 0;             // files of the folder open in this process
    unsigned permissions = 0;  // of the first, as in stat
    QByteArray contents;       // of the first
};
PrintFileSeen lookAtPrintFiles(const PrivateTemporaryFolder& folder);

}  // namespace halvera::ui::test
