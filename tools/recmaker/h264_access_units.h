// Splits an H.264 Annex B elementary stream into access units, each kept
// with its start codes, as the recorder stores one unit per video frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace halvera::recmaker {

struct AccessUnit {
    std::vector<std::uint8_t> bytes;
    bool idr = false;  // holds an IDR slice: a key frame
};

std::vector<AccessUnit> splitAccessUnits(std::span<const std::uint8_t> stream);

}  // namespace halvera::recmaker
