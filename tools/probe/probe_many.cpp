#include "tools/probe/probe_many.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace halvera::tools {

std::vector<ProbeReport> probeRecordings(const std::vector<std::string>& paths) {
    std::vector<ProbeReport> reports(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) reports[i] = probeRecording(paths[i]);
    };
    const std::size_t threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                                                        kMostProbeThreads, paths.size() / kFilesPerProbeThread});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    return reports;
}

}  // namespace halvera::tools
