// The NAL units of an H.264 Annex B byte stream: where each one's start code
// (three bytes, or four with a leading zero) begins, where its header byte
// lies, and where it ends (at the next start code or the end of the stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace halvera::h264dec {

// The NAL unit types that the tools look at; other values pass through.
enum class NalUnitType : std::uint8_t {
    SliceNonIdr = 1,
    SliceIdr = 5,
    Sei = 6,
    SequenceParameterSet = 7,
    PictureParameterSet = 8,
    AccessUnitDelimiter = 9,
};

struct NalUnit {
    std::size_t begin;    // first byte of its start code
    std::size_t payload;  // first byte after the start code: the NAL header
    std::size_t end;      // one past its last byte

    bool empty() const { return payload >= end; }
};

// The units in the order of the stream. Bytes before the first start code
// belong to no unit.
std::vector<NalUnit> findNalUnits(std::span<const std::uint8_t> stream);

// The type in a unit's header byte; the unit must not be empty.
inline NalUnitType nalUnitType(std::span<const std::uint8_t> stream, const NalUnit& unit) {
    return static_cast<NalUnitType>(stream[unit.payload] & 0x1F);
}

}  // namespace halvera::h264dec
