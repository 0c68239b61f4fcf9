// halvera-thumbnailer: the desktop's thumbnailer for recordings. Writes a
// PNG of the recording's first picture (its first key frame), scaled to fit
// SIZE x SIZE. Safe on damaged files: no picture means a non-zero exit, and
// the work is capped in frames, bytes, memory and time.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/container_messages.h"
#include "tools/common/recording_input.h"
#include "tools/thumbnailer/first_picture.h"
#include "tools/thumbnailer/thumbnail_image.h"

namespace {

using namespace halvera::thumbnailer;

enum ExitStatus : int {
    Done = 0,
    NoPicture = 1,
    UsageError = 2,
    CannotWrite = 3,
    TimedOut = 4,
};

constexpr int kMaxSide = 4096;
// A hard cap on the whole run by default; the frame search itself gives up
// after half of it.
constexpr int kDefaultTimeLimitSeconds = 20;
constexpr int kMaxTimeLimitSeconds = 3600;
// Address space for the whole process; left alone under the sanitizers,
// which reserve far more than they use.
constexpr rlim_t kAddressSpaceLimit = rlim_t{2} << 30;

constexpr std::string_view kUsage =
    "usage: halvera-thumbnailer -s SIZE [-t SECONDS] [--verbose] INPUT.ifv OUTPUT.png\n"
    "\n"
    "Writes a PNG of the recording's first key frame, scaled to fit SIZE x SIZE\n"
    "pixels (1 to 4096; smaller pictures keep their size).\n"
    "Exit status: 0 done, 1 no picture in the file, 2 bad arguments,\n"
    "3 the PNG could not be written, 4 the time limit was reached.\n"
    "\n"
    "  -s SIZE    the thumbnail's largest side\n"
    "  -t SECONDS time limit for the whole run (default 20)\n"
    "  -v, --verbose  also show the decoder's notes and the container library's lines\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

struct Arguments {
    int side = 0;
    int timeLimitSeconds = kDefaultTimeLimitSeconds;
    bool verbose = false;
    std::string input;
    std::string output;
};

// The output while it is being written, so that the time limit leaves no
// half-written PNG behind.
std::string outputPath;
volatile std::sig_atomic_t writingOutput = 0;

extern "C" void onTimeLimit(int) {
    if (writingOutput != 0) unlink(outputPath.c_str());
    _exit(TimedOut);
}

void limitTimeAndMemory(int seconds) {
    struct sigaction action {};
    action.sa_handler = onTimeLimit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(static_cast<unsigned>(seconds));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kAddressSpaceLimit)) {
        limit.rlim_cur = kAddressSpaceLimit;
        setrlimit(RLIMIT_AS, &limit);
    }
#endif
}

bool parseNumber(const char* text, int largest, int& number) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > largest) return false;
    number = static_cast<int>(value);
    return true;
}

// Writes the whole PNG and checks every write and the close, so that a full
// disk is reported rather than leaving a cut PNG that a file manager would
// keep in its cache. A regular file that could not be written whole is
// removed. Returns 0 or the errno of the failure.
int writeFile(const std::string& path, const QByteArray& bytes) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return errno;
    struct stat status {};
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t written = write(descriptor, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written > 0) done += written;
        else if (written < 0 && errno != EINTR) error = errno;
        else if (written == 0) error = EIO;
    }
    if (close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0 && regular) unlink(path.c_str());
    return error;
}

int usageError(const char* why) {
    std::fprintf(stderr, "halvera-thumbnailer: %s\n%.*s", why, static_cast<int>(kUsage.size()), kUsage.data());
    return UsageError;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    int positional = 0;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnd && argument == "--help") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return Done;
        }
        if (!optionsEnd && argument == "--version") {
            std::printf("halvera-thumbnailer %s\n", HALVERA_VERSION);
            return Done;
        }
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && argument == "-s") {
            if (i + 1 >= argc || !parseNumber(argv[++i], kMaxSide, arguments.side))
                return usageError("SIZE must be 1 to 4096");
        } else if (!optionsEnd && argument == "-t") {
            if (i + 1 >= argc || !parseNumber(argv[++i], kMaxTimeLimitSeconds, arguments.timeLimitSeconds))
                return usageError("SECONDS must be 1 to 3600");
        } else if (!optionsEnd && (argument == "-v" || argument == "--verbose")) {
            arguments.verbose = true;
        } else if (!optionsEnd && argument.size() > 1 && argument.front() == '-') {
            return usageError("unknown option");
        } else if (positional == 0) {
            arguments.input = argument;
            ++positional;
        } else if (positional == 1) {
            arguments.output = argument;
            ++positional;
        } else {
            return usageError("too many arguments");
        }
    }
    if (arguments.side == 0 || positional != 2) return usageError("SIZE, INPUT and OUTPUT are needed");

    outputPath = arguments.output;  // before the time limit is armed
    limitTimeAndMemory(arguments.timeLimitSeconds);
    // The decoder tells of units it cannot decode through its results; a
    // recording that starts between key frames would otherwise fill the
    // terminal with libavcodec's notes on each of them.
    if (!arguments.verbose) av_log_set_level(AV_LOG_QUIET);
    if (const auto problem = halvera::tools::pathProblem(arguments.input)) {
        std::fprintf(stderr, "halvera-thumbnailer: %s: %s\n", arguments.input.c_str(), problem->c_str());
        return NoPicture;
    }
    SearchLimits limits;
    limits.maxTime = std::chrono::milliseconds(arguments.timeLimitSeconds * 500);
    halvera::tools::ContainerMessages containerMessages;
    const PictureSearch search = firstPicture(arguments.input, limits);
    const std::vector<std::string> lines = containerMessages.finish();
    if (arguments.verbose)
        for (const std::string& line : lines) std::fprintf(stderr, "halvera-thumbnailer: container: %s\n", line.c_str());
    if (!search.opened) {
        std::fprintf(stderr, "halvera-thumbnailer: %s: %s\n", arguments.input.c_str(),
                     halvera::tools::whyNotOpened(arguments.input, lines).c_str());
        return NoPicture;
    }
    if (!search.picture) {
        std::fprintf(stderr, "halvera-thumbnailer: no picture in %s\n", arguments.input.c_str());
        return NoPicture;
    }
    const QImage image = thumbnailImage(*search.picture, arguments.side);
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "halvera-thumbnailer: cannot make the PNG of %s\n", arguments.input.c_str());
        return CannotWrite;
    }
    writingOutput = 1;
    const int error = writeFile(arguments.output, png);
    writingOutput = 0;
    if (error != 0) {
        std::fprintf(stderr, "halvera-thumbnailer: cannot write %s: %s\n", arguments.output.c_str(), std::strerror(error));
        return CannotWrite;
    }
    return Done;
}
