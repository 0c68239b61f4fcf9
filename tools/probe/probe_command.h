// The command line of halvera-probe, and of halvera-recinfo, its short form.
#pragma once

namespace halvera::tools {

enum class ProbeStyle { Full, Short };

// Describes every recording named on the command line. Exit status: the
// worst over the recordings: 0 sound, 1 damaged but opens, 2 cannot be
// opened (also for a wrong command line).
int runProbeCommand(int argc, char** argv, const char* program, ProbeStyle defaultStyle);

}  // namespace halvera::tools
