// Probes many recordings at once: a folder of a month holds hundreds, and
// each probe waits mostly on small reads, so several threads probe side by
// side, each its own files.
#pragma once

#include <string>
#include <vector>

#include "tools/probe/recording_probe.h"

namespace halvera::tools {

// At most this many threads probe at once, each given at least this many
// files (fewer files are probed on the calling thread alone).
inline constexpr unsigned kMostProbeThreads = 8;
inline constexpr std::size_t kFilesPerProbeThread = 16;

// The probes of `paths`, in their order, each as probeRecording gives it.
std::vector<ProbeReport> probeRecordings(const std::vector<std::string>& paths);

}  // namespace halvera::tools
