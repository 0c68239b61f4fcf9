// Playback across the recordings of a set: the chain a run plays, the run
// time of a time asked for, the set time and the recording on show as the
// run goes on, and the chains that follow one another where one is cut.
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

TEST(SetRunChain, ClosesTheGapsBetweenItsParts) {
    const SetTimeline timeline = threeRecordings();
    const SetRunChain chain(timeline, 0);
    ASSERT_EQ(chain.parts().size(), 3u);
    struct Expected {
        std::size_t recording;
        std::uint32_t fromStamp, toStamp;
        std::int64_t runFromMs, setFromMs;
    };
    // The third began inside the second: it is entered where the second ends.
    const Expected expected[] = {{0, 0, 60'000, 0, 0},
                                 {1, 2000, 62'000, 60'000, 300'000},
                                 {2, 30'000, 60'000, 120'000, 360'000}};
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const ChainPart& part = chain.parts()[p];
        EXPECT_EQ(part.recording, expected[p].recording);
        EXPECT_EQ(part.fromStamp, expected[p].fromStamp);
        EXPECT_EQ(part.toStamp, expected[p].toStamp);
        EXPECT_EQ(part.runFromMs, expected[p].runFromMs);
        EXPECT_EQ(part.setFromMs, expected[p].setFromMs);
    }
    EXPECT_EQ(chain.lengthMs(), 150'000);

    // Run time to set time and back, the gap of four minutes jumped.
    struct Time {
        std::int64_t runMs;
        std::int64_t setMs;
    };
    for (const Time t : {Time{0, 0}, Time{59'960, 59'960}, Time{60'000, 300'000}, Time{90'000, 330'000},
                         Time{120'000, 360'000}, Time{149'999, 389'999}}) {
        EXPECT_EQ(chain.setTimeOfRun(t.runMs), t.setMs) << t.runMs;
        EXPECT_EQ(chain.runTimeOfSet(t.setMs), t.runMs) << t.setMs;
    }
    EXPECT_EQ(chain.setTimeOfRun(200'000), 390'000) << "held within the last part";
    EXPECT_FALSE(chain.runTimeOfSet(120'000).has_value()) << "in the gap";
    EXPECT_FALSE(chain.runTimeOfSet(390'000).has_value()) << "past the end";
}

TEST(SetRunChain, EndsWhereItsRunWouldGrowTooLong) {
    const SetTimeline timeline = threeRecordings();
    const SetRunChain cut(timeline, 0, 130'000);
    ASSERT_EQ(cut.parts().size(), 2u);
    EXPECT_EQ(cut.lastSpan(), 1u);
    const SetRunChain later(timeline, 1, 10);
    ASSERT_EQ(later.parts().size(), 1u) << "the first part plays however long";
    EXPECT_EQ(later.parts()[0].runFromMs, 0);
    EXPECT_EQ(later.parts()[0].setFromMs, 300'000);
}

TEST(SetPlayhead, PlaysTheSetAsOneChainAndFollowsTheRecordingOnShow) {
    const SetTimeline timeline = threeRecordings();
    SetPlayhead playhead(timeline);
    EXPECT_FALSE(playhead.current().has_value());
    EXPECT_EQ(playhead.chain(), nullptr);

    const auto first = playhead.goTo(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->newChain);
    EXPECT_EQ(first->runMs, 0);
    EXPECT_EQ(first->place.recording, 0u);
    EXPECT_EQ(playhead.current(), 0u);
    ASSERT_NE(playhead.chain(), nullptr);
    EXPECT_EQ(playhead.chain()->parts().size(), 3u);

    playhead.follow(90'000);
    EXPECT_EQ(playhead.current(), 1u);
    EXPECT_EQ(playhead.setTimeOf(90'000), 330'000);

    // A time the chain plays is a run time of it, not a new run.
    const auto inside = playhead.goTo(370'000);
    ASSERT_TRUE(inside.has_value());
    EXPECT_FALSE(inside->newChain);
    EXPECT_EQ(inside->runMs, 130'000);
    EXPECT_EQ(playhead.current(), 1u) << "until the run gets there";
    playhead.follow(inside->runMs);
    EXPECT_EQ(playhead.current(), 2u);

    // In the gap: the next recording's start.
    const auto gap = playhead.goTo(120'000);
    ASSERT_TRUE(gap.has_value());
    EXPECT_FALSE(gap->newChain);
    EXPECT_EQ(gap->place.setMs, 300'000);
    EXPECT_EQ(gap->runMs, 60'000);

    // A first recording that could not play: the set goes on with the next.
    const auto afterFirst = playhead.passOverFirst();
    ASSERT_TRUE(afterFirst.has_value());
    EXPECT_TRUE(afterFirst->newChain);
    EXPECT_EQ(afterFirst->place.recording, 1u);
    EXPECT_EQ(playhead.chain()->parts().size(), 2u);

    EXPECT_FALSE(playhead.advance().has_value()) << "the chain held the rest of the set";
    EXPECT_FALSE(playhead.current().has_value());
}

TEST(SetPlayhead, HandsOverFromChainToChainWhereOneIsCut) {
    const SetTimeline timeline = threeRecordings();
    SetPlayhead playhead(timeline, 61'000);
    const auto first = playhead.goTo(30'000);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->newChain);
    EXPECT_EQ(first->runMs, 30'000);
    ASSERT_EQ(playhead.chain()->parts().size(), 1u);

    const auto second = playhead.advance();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->newChain);
    EXPECT_EQ(second->runMs, 0);
    EXPECT_EQ(second->place.recording, 1u);
    EXPECT_EQ(second->place.stamp, 2000u);
    EXPECT_EQ(second->place.setMs, 300'000);
    EXPECT_EQ(playhead.setTimeOf(30'000), 330'000);

    // A time of another chain starts that chain.
    const auto back = playhead.goTo(10'000);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->newChain);
    EXPECT_EQ(back->runMs, 10'000);
    EXPECT_EQ(playhead.current(), 0u);
    EXPECT_FALSE(playhead.goTo(10'000'000).has_value());
    EXPECT_FALSE(playhead.current().has_value());
}

}  // namespace
}  // namespace halvera::test
