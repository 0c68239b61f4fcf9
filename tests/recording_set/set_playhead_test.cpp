// Playback across the recordings of a set: each run's start, the set time
// of a run's position, the hand-over at a recording's end and the gap it
// jumps.
#include <gtest/gtest.h>

#include <vector>

#include "recording_set/set_playhead.h"
#include "tests/recording_set/set_recording_fixtures.h"

namespace halvera::test {
namespace {
using namespace halvera::recording_set;

constexpr std::uint32_t kDay = 1'797'379'200;

// 10:00 for a minute; 10:05 for a minute (first segment at 2000); 10:05:30
// for a minute, overlapping the second.
SetTimeline threeRecordings() {
    return SetTimeline({outlinedRecording("a.ifv", kDay + 36'000, 60'000),
                        outlinedRecording("b.ifv", kDay + 36'300, 60'000, 2000, 2000),
                        outlinedRecording("c.ifv", kDay + 36'330, 60'000)});
}

TEST(SetPlayhead, HandsOverFromRunToRunAcrossTheGap) {
    const SetTimeline timeline = threeRecordings();
    SetPlayhead playhead(timeline);
    EXPECT_FALSE(playhead.current().has_value());

    const auto first = playhead.goTo(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->recording, 0u);
    EXPECT_EQ(first->stamp, 0u);
    EXPECT_EQ(playhead.setTimeOf(59'960), 59'960);

    // The gap of four minutes is jumped: the next run starts at once.
    const auto second = playhead.advance();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->recording, 1u);
    EXPECT_EQ(second->stamp, 2000u);
    EXPECT_EQ(second->setMs, 300'000);
    EXPECT_EQ(playhead.setTimeOf(2000), 300'000);
    EXPECT_EQ(playhead.setTimeOf(32'000), 330'000);

    // The third began inside the second: it is entered where the second ends.
    const auto third = playhead.advance();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->recording, 2u);
    EXPECT_EQ(third->stamp, 30'000u);
    EXPECT_EQ(third->setMs, 360'000);
    EXPECT_EQ(playhead.setTimeOf(0), 360'000) << "held within its span";

    EXPECT_FALSE(playhead.advance().has_value());
    EXPECT_FALSE(playhead.current().has_value());
}

TEST(SetPlayhead, GoesToATimeInAGapAtTheNextRecording) {
    const SetTimeline timeline = threeRecordings();
    SetPlayhead playhead(timeline);
    const auto place = playhead.goTo(120'000);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->recording, 1u);
    EXPECT_EQ(place->setMs, 300'000);
    EXPECT_EQ(playhead.current(), 1u);
    EXPECT_FALSE(playhead.goTo(10'000'000).has_value());
    EXPECT_FALSE(playhead.current().has_value());
}

}  // namespace
}  // namespace halvera::test
