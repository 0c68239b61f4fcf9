// Probes many recordings at once: a folder of a month holds hundreds, and
// each probe waits mostly on small reads, so several threads probe side by
// side, each its own files; their JSON texts are made side by side too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tools/probe/recording_probe.h"

namespace halvera::tools {

// At most this many threads work at once, each given at least this many
// items (fewer items are done on the calling thread alone).
inline constexpr unsigned kMostProbeThreads = 8;
inline constexpr std::size_t kFilesPerProbeThread = 16;

// Calls `work` once for each number below `count`, on several threads when
// there are many; returns when all are done.
void sideBySide(std::size_t count, const std::function<void(std::size_t)>& work);

// The probes of `paths`, in their order, each as probeRecording gives it.
std::vector<ProbeReport> probeRecordings(const std::vector<std::string>& paths);

}  // namespace halvera::tools
