// The playback rates: the fixed rates of the rate commands, the limits, the
// Slow and Fast buttons and the delay of one frame at a rate.
#pragma once

#include <array>
#include <cstdint>

namespace halvera::playback {

inline constexpr double kMinRate = 0.125;
inline constexpr double kMaxRate = 8.0;
inline constexpr double kRateStep = 0.125;  // Rate Increase and Rate Decrease

struct RateCommand {
    std::uint16_t commandId;
    double rate;
};

// The commands that choose a fixed rate.
inline constexpr std::array<RateCommand, 7> kFixedRates{{
    {32786, 1.0},
    {32787, 0.125},
    {32788, 0.25},
    {32789, 0.5},
    {32790, 2.0},
    {32791, 4.0},
    {32792, 8.0},
}};
inline constexpr std::uint16_t kRateIncreaseCommand = 32784;  // current rate + 1/8
inline constexpr std::uint16_t kRateDecreaseCommand = 32785;  // current rate - 1/8

// Keeps a rate within 1/8 and 8.
double clampRate(double rate);
// The Slow button: half the rate, and back to 1 below 1/8.
double slowerRate(double rate);
// The Fast button: twice the rate, and back to 1 above 8.
double fasterRate(double rate);
// Milliseconds to keep a frame on screen: its delta (bounded by
// kMaxFrameDeltaMs) times the delay factor, truncated.
std::uint32_t frameDelayMs(std::uint32_t deltaMs, double delayFactor);

}  // namespace halvera::playback
