// --help and --version of the halvera program. They are answered before any
// window or display is touched, so they work on a machine without a screen.
// Every other argument keeps its usual meaning (see command_line.h).
#pragma once

#include <cstdio>
#include <optional>

namespace halvera::ui {

enum class ProgramInfoRequest { None, Help, Version };

// The first "--help" or "--version" among `argv[1..]`; None when there is none.
ProgramInfoRequest programInfoRequest(int argc, const char* const* argv);

// Prints the help or version text to `out`.
void printProgramInfo(ProgramInfoRequest request, std::FILE* out);

// The hook for main(): answers --help or --version and gives the exit
// status, or gives nothing when the player is to start.
std::optional<int> answerProgramInfo(int argc, const char* const* argv);

}  // namespace halvera::ui
