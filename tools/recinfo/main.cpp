// halvera-recinfo: the short form of halvera-probe (same code, same exit
// status): picture size, duration, frame counts, sound and state.
#include "tools/probe/probe_command.h"

int main(int argc, char** argv) {
    return halvera::tools::runProbeCommand(argc, argv, "halvera-recinfo", halvera::tools::ProbeStyle::Short);
}
