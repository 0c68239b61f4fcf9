// The rate and jump arithmetic, as tables.
#include <gtest/gtest.h>

#include <vector>

#include "playback/rate_control.h"
#include "playback/tenth_jump.h"

namespace halvera::playback {
namespace {

TEST(RateTable, ClampsToOneEighthAndEight) {
    const std::vector<std::pair<double, double>> table = {
        {0.0, 0.125}, {0.125, 0.125}, {1.0, 1.0}, {1.125, 1.125}, {8.0, 8.0}, {8.125, 8.0}, {100.0, 8.0}};
    for (const auto& [asked, kept] : table) EXPECT_EQ(clampRate(asked), kept) << asked;
}

TEST(RateTable, SlowerHalvesAndWrapsToOne) {
    const std::vector<std::pair<double, double>> table = {
        {1.0, 0.5}, {0.5, 0.25}, {0.25, 0.125}, {0.125, 1.0}, {8.0, 4.0}, {1.125, 0.5625}};
    for (const auto& [from, to] : table) EXPECT_EQ(slowerRate(from), to) << from;
}

TEST(RateTable, FasterDoublesAndWrapsToOne) {
    const std::vector<std::pair<double, double>> table = {
        {1.0, 2.0}, {2.0, 4.0}, {4.0, 8.0}, {8.0, 1.0}, {0.125, 0.25}, {7.875, 1.0}};
    for (const auto& [from, to] : table) EXPECT_EQ(fasterRate(from), to) << from;
}

TEST(RateTable, FixedRateCommands) {
    const std::vector<std::pair<std::uint16_t, double>> expected = {
        {32786, 1.0}, {32787, 0.125}, {32788, 0.25}, {32789, 0.5}, {32790, 2.0}, {32791, 4.0}, {32792, 8.0}};
    ASSERT_EQ(kFixedRates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kFixedRates[i].commandId, expected[i].first);
        EXPECT_EQ(kFixedRates[i].rate, expected[i].second);
    }
}

struct DelayRow {
    std::uint32_t deltaMs;
    double rate;
    std::uint32_t delayMs;
};

TEST(RateTable, FrameDelayIsTheDeltaDividedByTheRate) {
    const std::vector<DelayRow> table = {
        {40, 0.125, 320}, {40, 0.25, 160}, {40, 0.5, 80}, {40, 1.0, 40}, {40, 2.0, 20}, {40, 4.0, 10},
        {40, 8.0, 5},     {40, 1.125, 35}, {33, 2.0, 16}, {0, 1.0, 0},
        // Backward time stamps and long gaps wait one second of recording at most.
        {0xFFFF'FFD8u, 1.0, 1000}, {0xFFFF'FFD8u, 0.125, 8000}, {5000, 8.0, 125}};
    for (const DelayRow& row : table)
        EXPECT_EQ(frameDelayMs(row.deltaMs, 1.0 / row.rate), row.delayMs) << row.deltaMs << " at " << row.rate;
}

struct JumpRow {
    std::int32_t durationMs;
    std::int32_t positionMs;
    std::int32_t previousMs;
    std::int32_t nextMs;
};

TEST(JumpTable, TenthsOfTheDuration) {
    const std::vector<JumpRow> table = {
        {4000, 0, -400, 400},       // first tenth: Prev goes before the start
        {4000, 399, -400, 400},
        {4000, 400, 0, 800},        // second tenth: Prev to the start
        {4000, 2050, 1600, 2400},
        {4000, 3960, 3200, 4000},   // last tenth: Next to the duration
        {4000, 4000, 3600, 4000},   // never beyond the duration
        {1005, 1000, 804, 1004},    // a time just below the duration
        {60000, 30000, 24000, 36000},
        {9, 0, 0, 0},               // below 10 ms Next finds no later tenth
    };
    for (const JumpRow& row : table) {
        EXPECT_EQ(previousTenthStart(row.durationMs, row.positionMs), row.previousMs)
            << row.durationMs << "/" << row.positionMs;
        EXPECT_EQ(nextTenthStart(row.durationMs, row.positionMs), row.nextMs)
            << row.durationMs << "/" << row.positionMs;
    }
}

}  // namespace
}  // namespace halvera::playback
