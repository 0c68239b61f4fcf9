// halvera-thumbnailer: the desktop's thumbnailer for recordings. Writes a
// PNG of the recording's first picture (its first key frame), scaled to fit
// SIZE x SIZE. Safe on damaged files: no picture means a non-zero exit, and
// the work is capped in frames, bytes, memory and time.
#include <QFile>
#include <QImage>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

#include "first_picture.h"
#include "thumbnail_image.h"

namespace {

using namespace halvera::thumbnailer;

enum ExitStatus : int {
    kDone = 0,
    kNoPicture = 1,
    kUsageError = 2,
    kCannotWrite = 3,
    kTimedOut = 4,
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
    "usage: halvera-thumbnailer -s SIZE [-t SECONDS] INPUT.ifv OUTPUT.png\n"
    "\n"
    "Writes a PNG of the recording's first key frame, scaled to fit SIZE x SIZE\n"
    "pixels (1 to 4096; smaller pictures keep their size).\n"
    "Exit status: 0 done, 1 no picture in the file, 2 bad arguments,\n"
    "3 the PNG could not be written, 4 the time limit was reached.\n"
    "\n"
    "  -s SIZE    the thumbnail's largest side\n"
    "  -t SECONDS time limit for the whole run (default 20)\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

struct Arguments {
    int side = 0;
    int timeLimitSeconds = kDefaultTimeLimitSeconds;
    std::string input;
    std::string output;
};

// The output while it is being written, so that the time limit leaves no
// half-written PNG behind.
std::string outputPath;
volatile std::sig_atomic_t writingOutput = 0;

extern "C" void onTimeLimit(int) {
    if (writingOutput != 0) unlink(outputPath.c_str());
    _exit(kTimedOut);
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

int usageError(const char* why) {
    std::fprintf(stderr, "halvera-thumbnailer: %s\n%.*s", why, static_cast<int>(kUsage.size()), kUsage.data());
    return kUsageError;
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
            return kDone;
        }
        if (!optionsEnd && argument == "--version") {
            std::printf("halvera-thumbnailer %s\n", HALVERA_VERSION);
            return kDone;
        }
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && argument == "-s") {
            if (i + 1 >= argc || !parseNumber(argv[++i], kMaxSide, arguments.side))
                return usageError("SIZE must be 1 to 4096");
        } else if (!optionsEnd && argument == "-t") {
            if (i + 1 >= argc || !parseNumber(argv[++i], kMaxTimeLimitSeconds, arguments.timeLimitSeconds))
                return usageError("SECONDS must be 1 to 3600");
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
    SearchLimits limits;
    limits.maxTime = std::chrono::milliseconds(arguments.timeLimitSeconds * 500);
    const std::optional<Picture> picture = firstPicture(arguments.input, limits);
    if (!picture) {
        std::fprintf(stderr, "halvera-thumbnailer: no picture in %s\n", arguments.input.c_str());
        return kNoPicture;
    }
    const QImage image = thumbnailImage(*picture, arguments.side);
    const QString output = QString::fromLocal8Bit(arguments.output.c_str());
    writingOutput = 1;
    const bool saved = !image.isNull() && image.save(output, "PNG");
    writingOutput = 0;
    if (!saved) {
        QFile::remove(output);
        std::fprintf(stderr, "halvera-thumbnailer: cannot write %s\n", arguments.output.c_str());
        return kCannotWrite;
    }
    return kDone;
}
