// Byte positions of a stored voice frame and little-endian field access.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvera::voice {

inline constexpr std::size_t kFlagsAt = 0;
inline constexpr std::size_t kPayloadLengthAt = 2;
inline constexpr std::size_t kFirstSampleAt = 4;
inline constexpr std::size_t kStepIndexAt = 6;
inline constexpr std::size_t kReservedAt = 7;
inline constexpr std::size_t kCodesAt = 8;

// Payload words taken by the block header (first sample, step index, reserved).
inline constexpr unsigned kBlockHeaderWords = 2;

inline std::uint16_t readLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline void writeLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Samples held by a block of `payloadWords` words (at least the header's two).
constexpr unsigned samplesOfPayload(unsigned payloadWords) { return 4 * (payloadWords - kBlockHeaderWords) + 1; }

}  // namespace halvera::voice
