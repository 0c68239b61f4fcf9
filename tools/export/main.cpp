// halvera-export: a recording, or a clip of it, to MP4, Matroska or WAV.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "tools/common/clock_offset.h"
#include "tools/common/set_input.h"
#include "tools/export/clock_range.h"
#include "tools/export/exporter.h"
#include "tools/export/temporary_output.h"
#include "tools/export/verify.h"

namespace {

using namespace halvera::exporter;

// Goes to standard output for --help and to standard error after a wrong command line. The options
// and exit statuses it names are decided in run() and runVerify(), so a change there belongs here
// too.
constexpr std::string_view kUsage =
    "usage: halvera-export RECORDING... OUTPUT [--from T] [--to T] [--force] [--report]\n"
    "                      [--burn-time] [--clock-offset ±[DAYSd]HH:MM:SS]\n"
    "       halvera-export --verify OUTPUT [--sources RECORDING...]\n"
    "Exports a custommp4 recording (.ifv) to a standard file, chosen by OUTPUT's ending;\n"
    "several recordings are joined into one, in the order of their creation times, and a\n"
    "folder named as a RECORDING stands for the recordings in it of its first camera (in name\n"
    "order; a camera is the file name without its date digits):\n"
    "  .mp4, .mkv  the H.264 video as recorded (not re-encoded), with the recording's time\n"
    "              stamps, and the sound as AAC; video alone when there is no sound\n"
    "  .wav        the sound alone, 8000 Hz mono 16-bit\n"
    "  --from T    start at the last key frame at or before T: seconds into the recording,\n"
    "              or a time of day on the recorder's clock, \"2026-12-16 12:00:15\" or\n"
    "              HH:MM:SS on the first picture's day, across a join or a folder\n"
    "  --to T      end before T (seconds cut one recording; times of day any)\n"
    "  --force     replace OUTPUT (and its evidence files) if it exists\n"
    "  --report    write evidence beside OUTPUT: OUTPUT.framemd5 (every picture's MD5, line\n"
    "              for line as ffmpeg's framemd5 of OUTPUT prints it; see the manual),\n"
    "              OUTPUT.report.json and OUTPUT.report.txt (the recordings' and the output's\n"
    "              SHA-256s, times on the recorder's clock, what was skipped and why); the\n"
    "              source's pictures must hash equal to the output's. Prints the files'\n"
    "              SHA-256s as sha256sum does, the JSON report's last: write it down\n"
    "  --burn-time draw each picture's time of day (the recorder's clock) into its lower\n"
    "              left corner; the video is re-encoded (libx264, CRF 16, preset veryfast)\n"
    "  --clock-offset C  correct the recorder's clock by C (-01:00:00, +400d00:00:00) in the\n"
    "              times of day of --from, --to, --report and --burn-time and the output's\n"
    "              creation time (its first picture's time of day)\n"
    "  --verify    check OUTPUT against its report: exit 0 when everything matches, 1 when\n"
    "              something differs (the first picture or hash is named), 3 when it cannot\n"
    "              be checked (no report, a file missing or unreadable)\n"
    "  --sources   with --verify: where the recordings are now, when they have moved\n"
    "  --help      print this and exit\n"
    "  --version   print the version and exit\n"
    "The export is written beside OUTPUT under a temporary name and takes OUTPUT's name\n"
    "only when complete, its evidence files after it. Exit status: 0 done, 1 failed,\n"
    "2 wrong command line or a time of day outside the recordings, 130 stopped by Ctrl+C.\n";

// Accepts the text only when strtod used all of it, so "12:00:15", where it stops at the first
// colon, is refused here and left for the time-of-day check. The range test also refuses "nan" and
// "inf". `seconds` is written even when the result is false.
bool parseSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds >= 0 && seconds < 4294967.0;
}

// A bar on the terminal: percent done and speed as a multiple of real time.
void showProgress(const ExportProgress& p) {
    // The row of # signs below must be at least this long, since the bar is cut from it: at a
    // fraction of 0.5, 15 signs are printed and the other 15 places are padded with blanks.
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(p.fraction * kWidth);
    // Before any time has passed the speed is given as 0 instead of dividing by zero.
    const double speed = p.wallSeconds > 0 ? p.mediaSeconds / p.wallSeconds : 0;
    // The last field is always as wide, so that it overwrites itself.
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%  %7.1f s  %6.0fx real time%-23s", filled,
                 "##############################", kWidth - filled, "", static_cast<int>(p.fraction * 100 + 0.5),
                 p.mediaSeconds, speed, p.checking ? "  checking the pictures" : "");
    // Ends the line at exactly the fraction at which run() takes the bar as closed; the two tests
    // must stay alike, or messages would land on the bar's line or after a blank one.
    if (p.fraction >= 1.0) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// halvera-export --verify OUTPUT [--sources RECORDING...]
int runVerify(const std::vector<std::string>& names, const std::vector<std::string>& sources) {
    // `sources` may be empty, but there must be exactly one OUTPUT. Recordings listed without
    // --sources in front count as names and end up here as well.
    if (names.size() != 1) {
        std::cerr << "halvera-export: --verify takes one OUTPUT\n" << kUsage;
        return kExportUsage;
    }
    installInterruptHandlers();
    // FFmpeg logs nothing at all during a check, whereas an export still lets its errors through.
    av_log_set_level(AV_LOG_QUIET);
    VerifyOptions options{names.front(), sources};
    return verifyExport(options, std::cout, std::cerr);
}

// Reads the arguments from left to right in one pass, then either checks an export or makes one.
// What depends on several options together is tested after the loop, so their order on the command
// line does not matter for it. The first --help or --version ends the program at once, but a
// mistake further left is reported before it is reached.
int run(int argc, char** argv) {
    ExportOptions options;
    bool verify = false, listingSources = false;
    std::vector<std::string> sources;
    std::vector<std::string> names;
    // Set by "--": from there on every argument is a name, which lets a file whose name begins
    // with a dash be given.
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            std::cout << kUsage;
            return kExportDone;
        }
        if (!optionsEnd && arg == "--version") {
            std::cout << "halvera-export " << HALVERA_VERSION << "\n";
            return kExportDone;
        }
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg == "--force") {
            options.force = true;
        } else if (!optionsEnd && arg == "--report") {
            options.report = true;
        } else if (!optionsEnd && (arg == "--clock-offset" || arg.starts_with("--clock-offset="))) {
            // Both "--clock-offset=C" and "--clock-offset C" are taken. The second form consumes
            // the next argument whatever it begins with, as it must for a negative offset such as
            // -01:00:00, which would otherwise be read as an unknown option.
            const bool joined = arg != "--clock-offset";
            if (!joined && i + 1 >= argc) {
                std::cerr << "halvera-export: --clock-offset needs ±[DAYSd]HH:MM:SS\n" << kUsage;
                return kExportUsage;
            }
            const std::string_view value = joined ? arg.substr(arg.find('=') + 1) : std::string_view(argv[++i]);
            const auto offset = halvera::tools::parseClockOffset(value);
            if (!offset) {
                std::cerr << "halvera-export: --clock-offset needs ±[DAYSd]HH:MM:SS, not " << value << "\n" << kUsage;
                return kExportUsage;
            }
            options.clockOffsetSeconds = *offset;
        } else if (!optionsEnd && arg == "--burn-time") {
            options.burnTime = true;
        } else if (!optionsEnd && arg == "--verify") {
            verify = true;
        } else if (!optionsEnd && arg == "--sources") {
            // Stays set to the end, so each later argument that is not an option is a source: in
            // "--verify out.mp4 --sources a.ifv b.ifv" the output has to come before --sources.
            listingSources = true;
        } else if (!optionsEnd && (arg == "--from" || arg == "--to")) {
            double seconds = 0;
            // Plain seconds are tried first and a time of day second; "90" fills fromSeconds and
            // "12:00:15" fills fromTime. The value is only looked at here, and a missing one gets
            // the same message as a malformed one.
            if (i + 1 < argc && parseSeconds(argv[i + 1], seconds)) {
                (arg == "--from" ? options.fromSeconds : options.toSeconds) = seconds;
            } else if (i + 1 < argc && isTimeOfDay(argv[i + 1])) {
                (arg == "--from" ? options.fromTime : options.toTime) = std::string(argv[i + 1]);
            } else {
                std::cerr << "halvera-export: " << arg
                          << " needs a number of seconds or a time of day (YYYY-MM-DD HH:MM:SS or HH:MM:SS)\n"
                          << kUsage;
                return kExportUsage;
            }
            // Steps over the value, which would otherwise be read as a name in the next round.
            ++i;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            std::cerr << "halvera-export: unknown option " << arg << "\n" << kUsage;
            return kExportUsage;
        } else if (listingSources) {
            sources.emplace_back(arg);
        } else {
            names.emplace_back(arg);
        }
    }
    // Tested only after the loop, because --verify may stand behind --sources.
    if (listingSources && !verify) {
        std::cerr << "halvera-export: --sources goes with --verify\n" << kUsage;
        return kExportUsage;
    }
    if (verify) {
        // These options shape an export and would have no effect on a check, so they are refused
        // instead of ignored. An offset of zero cannot be told from none and passes.
        if (options.report || options.force || options.burnTime || options.clockOffsetSeconds != 0 ||
            options.fromSeconds || options.toSeconds || options.fromTime || options.toTime) {
            std::cerr << "halvera-export: --verify takes no export options\n" << kUsage;
            return kExportUsage;
        }
        return runVerify(names, sources);
    }
    // An export needs at least one recording and the output.
    if (names.size() < 2) {
        std::cerr << kUsage;
        return kExportUsage;
    }
    // The last name is the output and must leave the list before the rest are taken as recordings:
    // "a.ifv b.ifv out.mp4" joins two recordings into out.mp4.
    options.output = names.back();
    names.pop_back();
    const halvera::tools::SetInput input = halvera::tools::setInputOf(names);
    for (const std::string& note : input.notes) std::cerr << "halvera-export: " << note << "\n";
    // One folder without a recording stops the whole export, even when the other names are good,
    // and counts as a failure rather than a wrong command line. Nothing has been written at this
    // point.
    for (const std::string& folder : input.emptyFolders) {
        std::cerr << "halvera-export: cannot read " << folder
                  << ": it is a folder, not a recording, and no recording lies in it\n";
        return kExportFailed;
    }
    options.recordings = input.recordings;
    installInterruptHandlers();
    av_log_set_level(AV_LOG_ERROR);  // FFmpeg's own notes (encoder statistics) are not for users
    // Messages wait until the progress bar's line is ended.
    bool barOpen = false;
    // Without a terminal the sink is empty, so that a log file does not fill with redrawn bars.
    // `barOpen` follows the latest call, so it is set again when the fraction starts over for the
    // check of the pictures.
    const ProgressSink progress = isatty(STDERR_FILENO) ? ProgressSink([&barOpen](const ExportProgress& p) {
        showProgress(p);
        barOpen = p.fraction < 1.0;
    })
                                                        : ProgressSink();
    std::ostringstream messages;
    // The evidence hashes go to standard output and everything else to standard error, so the
    // hashes can be redirected to a file by themselves.
    const int status = exportRecording(options, progress, messages, &std::cout);
    // An export that stopped early leaves the cursor on the bar's line, which has to end before
    // the messages.
    if (barOpen) std::cerr << "\n";
    std::cerr << messages.str();
    return status;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
