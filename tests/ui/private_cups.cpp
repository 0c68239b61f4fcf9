/*
 * Runs a CUPS scheduler of the tests' own, with one PDF printer as its default, and reports what
 * comes out of it. start() must succeed first: it writes the configuration, launches cupsd, waits
 * until it answers, adds the printer and then points this process at it. Later questions go
 * through runClient() to the same socket, and finished pages are looked for in the folder's "out".
 * The destructor ends the scheduler and removes the one file written outside the temporary folder.
 */
#include "tests/ui/private_cups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace halvera::ui::test {
namespace {

const QString kScheduler = QStringLiteral("/usr/sbin/cupsd");
const QString kAdmin = QStringLiteral("/usr/sbin/lpadmin");
const QString kStatus = QStringLiteral("/usr/bin/lpstat");
const QString kPdfBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kPdfDriver = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
// The PDF backend reads the configuration of instance NAME from here.
const QString kBackendConfigs = QStringLiteral("/etc/cups");

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

// Also runs after a start() that failed half-way, so each step checks whether there is something
// to undo. The scheduler gets 20 seconds to end by itself before it is killed, and the backend's
// configuration goes last, when the scheduler no longer needs it.
PrivateCups::~PrivateCups() {
    if (scheduler_.state() != QProcess::NotRunning) {
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(20'000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(20'000);
        }
    }
    if (!backendConfig_.isEmpty()) QFile::remove(backendConfig_);
}

// Returns false so that start() can note the reason and leave in one statement.
bool PrivateCups::fail(const QString& why) {
    why_ = why;
    return false;
}

// True only for a normal exit with code 0. The output, with error text mixed in, is handed over
// after a failing exit code too, so callers can quote it; on a time-out or a failed launch it
// stays as it was.
bool PrivateCups::run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output != nullptr) *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Prepends in reverse order, so {"-r"} becomes {"-h", socket, "-r"}. Naming the socket each time
// makes this work before CUPS_SERVER is set.
bool PrivateCups::runClient(const QString& program, QStringList arguments, QString* output) {
    arguments.prepend(socket_);
    arguments.prepend(QStringLiteral("-h"));
    return run(program, arguments, output);
}

bool PrivateCups::start() {
    if (::geteuid() != 0) return fail(QStringLiteral("the scheduler and the PDF backend run only as root"));
    for (const QString& needed : {kScheduler, kAdmin, kStatus, kPdfBackend, kPdfDriver}) {
        if (!QFileInfo::exists(needed)) return fail(needed + QStringLiteral(" is not installed"));
    }
    if (!folder_.isValid()) return fail(QStringLiteral("no temporary folder"));
    const QString root = folder_.path();
    // QTemporaryDir makes its folder for the owner alone. Others need to read and enter it, or the
    // unprivileged filters could not reach "tmp" below it.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log", "out"}) {
        if (!QDir(root).mkpath(QString::fromLatin1(sub))) return fail(QStringLiteral("cannot make ") + sub);
    }
    // The filters run as the scheduler's unprivileged user and need a
    // temporary folder they may write to.
    ::chmod(QFile::encodeName(root + QStringLiteral("/tmp")).constData(), 01777);
    socket_ = root + QStringLiteral("/cups.sock");

    // Listens on the socket file alone, so it takes no network port that another scheduler might
    // hold. No login is asked for, which lets lpadmin run unattended.
    const QString schedulerConfig = QStringLiteral(
        "Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n").arg(socket_);
    // One arg() call replaces each %1, so the scheduler's own folders, temporary files and logs
    // all stay under `root`.
    const QString filesConfig = QStringLiteral(
        "ServerRoot %1/etc\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
        "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n").arg(root);
    if (!writeText(root + QStringLiteral("/etc/cupsd.conf"), schedulerConfig) ||
        !writeText(root + QStringLiteral("/etc/cups-files.conf"), filesConfig)) {
        return fail(QStringLiteral("cannot write the scheduler's configuration"));
    }
    // One PDF backend instance of our own, writing into our folder.
    const QString instance = QStringLiteral("halvera-") + QFileInfo(root).fileName();
    // The instance name carries the temporary folder's unique name, so runs side by side do not
    // share a file. The member is set before the write, so the destructor removes a half-written
    // file as well.
    backendConfig_ = kBackendConfigs + QStringLiteral("/cups-pdf-") + instance + QStringLiteral(".conf");
    // Both output settings name the same folder, the one pdfFiles() reads.
    if (!writeText(backendConfig_, QStringLiteral("Out %1/out\nAnonDirName %1/out\nLabel 0\n").arg(root))) {
        return fail(QStringLiteral("cannot write ") + backendConfig_);
    }

    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground as a child of scheduler_. If it went into the
    // background, state() and terminate() would no longer concern the real scheduler.
    scheduler_.start(kScheduler, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/etc/cupsd.conf"),
                                  QStringLiteral("-s"), root + QStringLiteral("/etc/cups-files.conf")});
    if (!scheduler_.waitForStarted(20'000)) return fail(QStringLiteral("cupsd did not start"));
    // A started process need not be listening yet, so lpstat is asked again until it reports a
    // running scheduler, for up to a minute.
    const bool answers = QTest::qWaitFor(
        [this] {
            QString output;
            return scheduler_.state() == QProcess::Running && runClient(kStatus, {QStringLiteral("-r")}, &output) &&
                   output.contains(QStringLiteral("is running"));
        },
        60'000);
    if (!answers) return fail(QStringLiteral("cupsd does not answer: ") + QString::fromLocal8Bit(scheduler_.readAll()));

    QString output;
    // Placed after -p, -E enables the printer and lets it accept jobs. The device address must
    // carry the same instance name as the configuration file above. The second call makes the
    // printer the default, so it has to come after the first.
    if (!runClient(kAdmin, {QStringLiteral("-p"), printerName(), QStringLiteral("-E"), QStringLiteral("-v"),
                            QStringLiteral("cups-pdf:/") + instance, QStringLiteral("-P"), kPdfDriver},
                   &output) ||
        !runClient(kAdmin, {QStringLiteral("-d"), printerName()}, &output)) {
        return fail(QStringLiteral("lpadmin failed: ") + output);
    }
    // Comes last, so a start that fails leaves this process's environment as it was.
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    return true;
}

QStringList PrivateCups::pdfFiles() const {
    QStringList files;
    const QDir out(folder_.path() + QStringLiteral("/out"));
    for (const QString& name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files)) files << out.filePath(name);
    return files;
}

// Counts finished jobs along with waiting ones, one line each, so a job that has already been
// printed still shows. Gives -1 if lpstat fails.
int PrivateCups::jobCount() {
    QString output;
    if (!runClient(kStatus, {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}, &output)) return -1;
    return static_cast<int>(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

QString PrivateCups::waitForPdf() {
    // A PDF in the folder may still be growing, so the wait also needs an empty list of pending
    // jobs. Events are handled meanwhile, for up to two minutes.
    const bool done = QTest::qWaitFor(
        [this] {
            QString pending;
            return !pdfFiles().isEmpty() && runClient(kStatus, {QStringLiteral("-o")}, &pending) &&
                   pending.trimmed().isEmpty();
        },
        120'000);
    // An empty string tells the caller that the time ran out.
    return done ? pdfFiles().constFirst() : QString();
}

}  // namespace halvera::ui::test
