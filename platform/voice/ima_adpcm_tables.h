// The IMA ADPCM tables and the one-code reconstruction step shared by the
// decoder and the encoder, so that both track exactly the same predictor.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace halvera::voice {

inline constexpr int kMaxStepIndex = 88;

inline constexpr std::array<std::int32_t, kMaxStepIndex + 1> kStepSizes = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

inline constexpr std::array<std::int32_t, 16> kIndexAdjust = {
    -1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8,
};

// The signed predictor change of `code` at a given step size, as the
// reference step computes it: step/8, plus step, step/2, step/4 for code bits
// 2, 1 and 0, negated when bit 3 is set.
constexpr std::int32_t codeDifference(std::int32_t step, unsigned code) {
    std::int32_t difference = step >> 3;
    if (code & 4) difference += step;
    if (code & 2) difference += step >> 1;
    if (code & 1) difference += step >> 2;
    return (code & 8) ? -difference : difference;
}

// One entry per (step index, code): the difference in the upper bits and the
// next step index, already multiplied by 16 (the next row's offset), in the
// low 12 bits. Decoding a code is then one load, an add, a clamp and a mask.
inline constexpr int kRowShift = 4;
inline constexpr int kDifferenceShift = 12;
inline constexpr std::int32_t kNextRowMask = (1 << kDifferenceShift) - 1;

inline constexpr auto kCodeTable = [] {
    std::array<std::int32_t, (kMaxStepIndex + 1) << kRowShift> table{};
    for (int index = 0; index <= kMaxStepIndex; ++index) {
        for (unsigned code = 0; code < 16; ++code) {
            const int next = std::clamp(index + kIndexAdjust[code], 0, kMaxStepIndex);
            table[(static_cast<unsigned>(index) << kRowShift) | code] =
                codeDifference(kStepSizes[index], code) * (1 << kDifferenceShift) | (next << kRowShift);
        }
    }
    return table;
}();

// The running values of one channel: the predictor and the offset of the
// step index's row in kCodeTable (step index x 16).
struct AdpcmChannel {
    std::int32_t predictor;
    std::int32_t row;
};

// Applies one 4-bit code and returns the new predictor, the next sample.
inline std::int16_t applyCode(AdpcmChannel& channel, unsigned code) {
    const std::int32_t entry = kCodeTable[static_cast<std::size_t>(channel.row) | code];
    channel.predictor = std::clamp(channel.predictor + (entry >> kDifferenceShift), -32768, 32767);
    channel.row = entry & kNextRowMask;
    return static_cast<std::int16_t>(channel.predictor);
}

inline std::int32_t rowOf(int stepIndex) { return stepIndex << kRowShift; }
inline std::int8_t stepIndexOf(std::int32_t row) { return static_cast<std::int8_t>(row >> kRowShift); }

}  // namespace halvera::voice
