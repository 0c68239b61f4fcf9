/*
 * Redirects TMPDIR for the life of a folder object and looks at the files this process holds open
 * there. Both the emptiness check and the look during the dialog go through /proc/self/fd, so they
 * also see files without a name, and work only on Linux.
 */
#include "tests/ui/print_test_support.h"

#include <sys/stat.h>

#include <QFile>

namespace halvera::ui::test {

// The folder is made first, still under the old TMPDIR. The flag tells an unset variable from an
// empty one, which read alike.
PrivateTemporaryFolder::PrivateTemporaryFolder()
    : previous_(qgetenv("TMPDIR")), hadPrevious_(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", QFile::encodeName(folder_.path()));
}

PrivateTemporaryFolder::~PrivateTemporaryFolder() {
    if (hadPrevious_) {
        qputenv("TMPDIR", previous_);
    } else {
        qunsetenv("TMPDIR");
    }
}

namespace {

// The /proc/self/fd entries of files open in `folder`.
QStringList openFilesIn(const QString& folder) {
    QStringList open;
    // The links give resolved paths, hence the canonical form. The slash keeps "/tmp/a" from
    // matching "/tmp/ab".
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // QDir lists links with no existing target, such as those of nameless files, only with System.
    for (const QString& entry : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString link = descriptors.filePath(entry);
        if (QFile::symLinkTarget(link).startsWith(prefix)) open << link;
    }
    return open;
}

}  // namespace

bool PrivateTemporaryFolder::isEmpty() const {
    return QDir(folder_.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot) &&
           openFilesIn(folder_.path()).isEmpty();
}

PrintFileSeen lookAtPrintFiles(const PrivateTemporaryFolder& folder) {
    PrintFileSeen seen;
    const QStringList files = openFilesIn(folder.path());
    seen.count = static_cast<int>(files.size());
    if (files.isEmpty()) return seen;
    struct stat facts {};
    // The mask drops the file type: 0100600 becomes 0600.
    if (::stat(QFile::encodeName(files.constFirst()).constData(), &facts) == 0) seen.permissions = facts.st_mode & 07777;
    QFile file(files.constFirst());
    if (file.open(QIODevice::ReadOnly)) seen.contents = file.readAll();
    return seen;
}

}  // namespace halvera::ui::test
