// halvera-probe: describes recordings and what is wrong with damaged ones.
#include "tools/probe/probe_command.h"

int main(int argc, char** argv) {
    return halvera::tools::runProbeCommand(argc, argv, "halvera-probe", halvera::tools::ProbeStyle::Full);
}
