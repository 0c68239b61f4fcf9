/*
 * Turns a command line into reports on standard output and one exit status. The arguments are read
 * to the end before a recording is probed, so a wrong option stops the run with no report begun.
 * Each path then goes, in the order given, to probeSet or probeRecording. Text is written as soon
 * as a path is done, while for JSON the reports are gathered and written as one document after the
 * last path. The status is the maximum over the paths, which works because a larger number means a
 * worse result.
 */
#include "tools/probe/probe_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "recording_set/recorder_clock.h"
#include "tools/common/clock_offset.h"
#include "tools/probe/recording_probe.h"
#include "tools/probe/set_probe.h"

namespace halvera::tools {
namespace {

// The text is itself the printf format and `program` fills its one %s, so a percent sign added to
// it would have to be doubled. The caller picks the stream: standard output for --help, standard
// error for a wrong command line.
void printUsage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--json | --short] [--clock-offset ±[DAYSd]HH:MM:SS] RECORDING...|FOLDER...\n"
                 "Describes custommp4 recordings (.ifv): the header objects, the segments, the totals,\n"
                 "the duration, the picture size, the key frames, the sound, and what is wrong with a\n"
                 "damaged file. A FOLDER is described as a set: of its first camera in name order (a\n"
                 "camera is the file name without its date digits), each recording's first and last\n"
                 "pictures on the recorder's clock as stored, the gaps between them, what is damaged,\n"
                 "and the files left out; --json adds the set under \"sets\" and its recordings in full.\n"
                 "  --json     one JSON document for all recordings (shape in tools/probe/README.md)\n"
                 "  --short    a few lines per recording\n"
                 "  --clock-offset C  correct the recorder's clock by C (-01:00:00, +400d00:00:00) in\n"
                 "             every time of day printed; the output says that it is corrected\n"
                 "  --help     print this and exit\n"
                 "  --version  print the version and exit\n"
                 "Exit status: 0 every recording is sound, 1 one is damaged but opens,\n"
                 "2 one cannot be opened (or a FOLDER holds no recording).\n",
                 program);
}

constexpr const char* kOffsetForm = "±[DAYSd]HH:MM:SS, such as -01:00:00 or +400d00:00:00";

}  // namespace

int runProbeCommand(int argc, char** argv, const char* program, ProbeStyle defaultStyle) {
    bool json = false;
    ProbeStyle style = defaultStyle;
    std::vector<std::string> paths;
    std::int64_t correctionMs = 0;
    // Goes false at "--"; from there every argument is a path, even one that begins with a dash.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            // Acts as soon as it is reached: a wrong option before --help still ends with 2, one
            // after it is never looked at.
            printUsage(stdout, program);
            return 0;
        } else if (options && arg == "--version") {
            std::printf("%s %s\n", program, HALVERA_VERSION);
            return 0;
        } else if (options && arg == "--json") {
            json = true;
        } else if (options && arg == "--short") {
            style = ProbeStyle::Short;
        } else if (options && (arg == "--clock-offset" || arg.starts_with("--clock-offset="))) {
            // The value is the next argument whatever it looks like, so that
            // "-01:00:00" is never taken for an option.
            const bool joined = arg != "--clock-offset";
            // Has to come before the value is taken, since argv[++i] below would otherwise step
            // past the last argument.
            if (!joined && i + 1 >= argc) {
                std::fprintf(stderr, "%s: --clock-offset needs a value, %s\n", program, kOffsetForm);
                return 2;
            }
            // The joined form takes what follows the first '='; the other form moves `i` on, so
            // that the loop does not read the value again as a path or an option.
            const std::string_view value = joined ? arg.substr(arg.find('=') + 1) : std::string_view(argv[++i]);
            const auto seconds = parseClockOffset(value);
            if (!seconds) {
                // The value is a string_view, so its length is passed along with its pointer
                // instead of relying on a terminator.
                std::fprintf(stderr, "%s: --clock-offset needs %s, not \"%.*s\"\n", program, kOffsetForm,
                             static_cast<int>(value.size()), value.data());
                return 2;
            }
            // A later --clock-offset replaces an earlier one; they do not add up.
            correctionMs = *seconds * recording_set::kMsPerSecond;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here, because the test asks for more than one character; it
            // is taken as a path.
            std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i]);
            printUsage(stderr, program);
            return 2;
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) {
        printUsage(stderr, program);
        return 2;
    }

    std::vector<ProbeReport> reports;
    std::vector<SetProbe> sets;
    int status = 0;
    for (const auto& path : paths) {
        // With an error code is_directory does not throw: a path that cannot be examined counts as
        // no folder and goes on to probeRecording.
        std::error_code ignored;
        // A folder that holds nothing of the kind is described as the path it is.
        SetProbe folder = std::filesystem::is_directory(path, ignored) ? probeSet(path) : SetProbe{};
        // A folder whose files were all left out still counts as a set, so that the reasons are
        // shown.
        if (!folder.timeline.empty() || !folder.contents.leftOut.empty()) {
            sets.push_back(std::move(folder));
            // The folder was moved from, so it is read through the vector from here on; the
            // reference holds only until the next push_back.
            const SetProbe& set = sets.back();
            status = std::max(status, set.exitStatus());
            if (json) {
                // Copied, not moved: the set's own JSON entry reads the same reports again for
                // their states and problems.
                reports.insert(reports.end(), set.reports.begin(), set.reports.end());
                reports.insert(reports.end(), set.leftOutReports.begin(), set.leftOutReports.end());
                continue;
            }
            const std::string text = setTextReport(set, correctionMs);
            std::fwrite(text.data(), 1, text.size(), stdout);
            continue;
        }
        reports.push_back(probeRecording(path));
        status = std::max(status, reports.back().exitStatus());
        if (json) continue;
        const std::string text =
            style == ProbeStyle::Short ? shortTextReport(reports.back()) : textReport(reports.back(), correctionMs);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    if (json) {
        // Each piece goes straight to standard output, so the whole document is never held as one
        // string.
        writeJsonReport([](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); }, reports,
                        sets, correctionMs);
    }
    std::fflush(stdout);
    return status;
}

}  // namespace halvera::tools
