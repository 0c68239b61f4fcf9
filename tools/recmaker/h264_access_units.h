// Splits an H.264 Annex B elementary stream into access units, each kept
// with its start codes, as the recorder stores one unit per video frame;
// finds the picture size the units are coded at, and pads a unit to a chosen
// length with filler data that decoders pass over.
#pragma once

#include <cstddef>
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

// Makes the unit exactly `length` bytes long: a filler data NAL unit (type
// 12, at least 5 bytes with its start code) at its end, or for 1 to 4 bytes
// as many trailing zero bytes, which an Annex B stream may carry between
// units. Throws std::invalid_argument when the unit is already longer.
void padToLength(AccessUnit& unit, std::size_t length);

}  // namespace halvera::recmaker
