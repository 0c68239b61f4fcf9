// Splits an H.264 Annex B elementary stream into access units, each kept
// with its start codes, as the recorder stores one unit per video frame, and
// finds the picture size the units are coded at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvera::recmaker {

struct AccessUnit {
    std::vector<std::uint8_t> bytes;
    bool idr = false;  // holds an IDR slice: a key frame
};

std::vector<AccessUnit> splitAccessUnits(std::span<const std::uint8_t> stream);

struct PictureSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// The picture size of the first unit whose sequence parameter set gives one;
// absent when none does.
std::optional<PictureSize> codedPictureSize(const std::vector<AccessUnit>& units);

}  // namespace halvera::recmaker
