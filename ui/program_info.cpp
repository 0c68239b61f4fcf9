/*
 * Scans the command line for a request for the help or version text, prints that text and turns
 * the outcome into an exit status. answerProgramInfo drives the other two functions: it scans
 * first, returns nothing if neither option was given, and otherwise prints to stdout and flushes.
 * No state is kept between calls.
 */
#include "ui/program_info.h"

#include <string_view>

namespace halvera::ui {
namespace {

// Adjacent literals join into one string, so each line needs its own "\n". Nothing ties this text
// to the parsing code, so a changed option must be edited here by hand.
constexpr std::string_view kHelpText =
    "usage: halvera [--verbose] [--at TIME] [--clock-offset CORRECTION] [RECORDING.ifv]\n"
    "       halvera [--at TIME] [--clock-offset CORRECTION] FOLDER | RECORDING.ifv RECORDING.ifv...\n"
    "\n"
    "Plays a recording of a digital video recorder (an .ifv file). Without a\n"
    "recording the window opens idle; open one with Ctrl+O or by dropping it\n"
    "onto the window. Flags (arguments that begin with \"-\", or with \"/\" without\n"
    "naming a path) are skipped; the first other argument is the recording.\n"
    "Several recordings, or a folder, play as one set on the recorder's clock.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --verbose  say on standard error what playback does (the halvera.*\n"
    "             logging categories; QT_LOGGING_RULES chooses among them)\n"
    "  --at TIME  start at \"YYYY-MM-DD HH:MM:SS\" on the recorder's clock, or\n"
    "             HH:MM:SS on the first day (also --at=TIME)\n"
    "  --clock-offset CORRECTION\n"
    "             shift every time shown by [+-][DAYSd]HH:MM:SS, as -01:00:00\n"
    "             (also --clock-offset=CORRECTION)\n"
    "\n"
    "Keys: Ctrl+P play/pause, Space single frame, Ctrl+S stop, Ctrl+O open,\n"
    "Ctrl+R / Ctrl+N previous / next tenth, 1 2 4 8 rates, Ctrl+L menu language.\n"
    "Review menu: the mouse wheel zooms at the pointer (1x to 16x) and a left\n"
    "drag pans; Alt+= / Alt+- zoom in / out, Alt+Backspace whole picture;\n"
    "S saves the part on screen as a PNG file at the picture's resolution;\n"
    "Shift+A stretches the picture over its area (again: its own proportions);\n"
    "} doubles the rate up to 64x and { halves it down to 1/8 (from 16x on key\n"
    "frames only, without sound); , shows the picture before (then paused)\n"
    "and . the next one; < plays backwards at the rate kept within 1x and 4x,\n"
    "without sound, until Pause (Play then goes forwards again).\n"
    "Sets: Ctrl+F opens a folder, Ctrl+G goes to a time of day, Ctrl+K\n"
    "corrects the recorder's clock, Ctrl+B shows the day bar, Ctrl+E plays the\n"
    "next camera; in a set Ctrl+R / Ctrl+N go to the previous / next recording.\n";

}  // namespace

ProgramInfoRequest programInfoRequest(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, because a string_view must not be built from
        // a null pointer.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        // These options' values are never taken for flags.
        if (argument == "--at" || argument == "--clock-offset") {
            // Steps over the value as well, so "--at --help" yields None. If the option comes
            // last, i reaches argc and the loop ends. The "--at=TIME" form is a single argument,
            // fails this comparison and skips nothing.
            ++i;
            continue;
        }
        if (argument == "--help") return ProgramInfoRequest::Help;
        if (argument == "--version") return ProgramInfoRequest::Version;
    }
    return ProgramInfoRequest::None;
}

void printProgramInfo(ProgramInfoRequest request, std::FILE* out) {
    if (request == ProgramInfoRequest::Help) std::fwrite(kHelpText.data(), 1, kHelpText.size(), out);
    // "%s" needs HALVERA_VERSION to be a C string.
    if (request == ProgramInfoRequest::Version) std::fprintf(out, "halvera %s\n", HALVERA_VERSION);
}

std::optional<int> answerProgramInfo(int argc, const char* const* argv) {
    const ProgramInfoRequest request = programInfoRequest(argc, argv);
    if (request == ProgramInfoRequest::None) return std::nullopt;
    printProgramInfo(request, stdout);
    // Output to stdout may still be buffered, so a write error such as a full disk can first show
    // at the flush; the status is then 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace halvera::ui
