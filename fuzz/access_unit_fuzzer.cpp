// The input is an H.264 Annex B stream for the recording maker's splitter.
// Every unit it gives is non-empty, and together they hold no more bytes
// than the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/recmaker/h264_access_units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto units = halvera::recmaker::splitAccessUnits(std::span<const std::uint8_t>(data, size));
    std::size_t total = 0;
    for (const auto& unit : units) {
        if (unit.bytes.empty()) std::abort();
        total += unit.bytes.size();
    }
    if (total > size) std::abort();
    return 0;
}
