/*
 * Shares numbered work among threads through one atomic counter, and probes recordings that way
 * into slots set out beforehand.
 */
#include "tools/probe/probe_many.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace halvera::tools {

void sideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    // 40 items give 40 / 16 = 2 threads, one helper and the caller; below 32 no helper starts.
    const std::size_t threads = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), kMostProbeThreads, count / kFilesPerProbeThread});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(worker);
    worker();
    for (std::thread& helper : helpers) helper.join();
}

std::vector<ProbeReport> probeRecordings(const std::vector<std::string>& paths) {
    std::vector<ProbeReport> reports(paths.size());
    sideBySide(paths.size(), [&](std::size_t i) { reports[i] = probeRecording(paths[i]); });
    return reports;
}

}  // namespace halvera::tools
