// One camera's recordings as one time line: their order, spans, gaps and
// overlaps, and the arithmetic between set time, recordings' stamps and
// the recorder's clock.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "recording_set/set_timeline.h"
#include "tests/recording_set/set_recording_fixtures.h"
#include "tests/support/named_cases.h"

namespace halvera::test {
namespace {
using halvera::test::PrintTo;
using namespace halvera::recording_set;

// Counted in seconds, while lengths and set times are in milliseconds. The value fits 32 bits but
// a thousand times it does not, so sums that turn it into milliseconds widen it first.
constexpr std::uint32_t kDay = 1'797'379'200;  // 2026-12-16 00:00:00 on the recorder's clock
constexpr std::uint32_t kHourMs = 3'600'000;

// What the constructor and the queries must give for one input list. Indices in spans and
// overlapped refer to the sorted order, not to the order in which the case lists its recordings.
struct Expected {
    std::vector<std::string> order;         // file names in time order
    std::vector<SetSpan> spans;             // recording index in that order, set times
    // Only breaks that count as gaps belong here: the 600 ms between 59'400 and 60'000 is left
    // out, so neighbouring spans need not touch even when this is empty.
    std::vector<SetGap> gaps;
    // Recordings that lie wholly within an earlier one. They keep their place in order but get no
    // span, so span numbers and recording numbers can differ.
    std::vector<std::size_t> overlapped;
};

struct TimelineCase {
    const char* name;
    // Given unsorted in some cases, so that the timeline has to do the ordering itself.
    std::vector<SetRecording> recordings;
    Expected expected;
};

class Timeline : public testing::TestWithParam<TimelineCase> {};

TEST_P(Timeline, OrdersSpansGapsAndOverlaps) {
    const SetTimeline timeline(GetParam().recordings);
    const Expected& expected = GetParam().expected;
    std::vector<std::string> order;
    for (const SetRecording& recording : timeline.recordings()) order.push_back(recording.path.filename().string());
    EXPECT_EQ(order, expected.order);
    // The sizes must agree before the loop indexes both lists; a mere EXPECT would go on and read
    // past the end of the shorter one.
    ASSERT_EQ(timeline.spans().size(), expected.spans.size());
    for (std::size_t s = 0; s < expected.spans.size(); ++s) {
        EXPECT_EQ(timeline.spans()[s].recording, expected.spans[s].recording) << "span " << s;
        EXPECT_EQ(timeline.spans()[s].fromMs, expected.spans[s].fromMs) << "span " << s;
        EXPECT_EQ(timeline.spans()[s].toMs, expected.spans[s].toMs) << "span " << s;
    }
    const std::vector<SetGap> gaps = timeline.gaps();
    ASSERT_EQ(gaps.size(), expected.gaps.size());
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        EXPECT_EQ(gaps[g].fromMs, expected.gaps[g].fromMs) << "gap " << g;
        EXPECT_EQ(gaps[g].toMs, expected.gaps[g].toMs) << "gap " << g;
    }
    EXPECT_EQ(timeline.overlapped(), expected.overlapped);
}

// Set time 0 is the first picture of the earliest recording. In
// FirstStampCountsFromTheFirstSegment, b's picture comes 1500 - 1000 = 500 ms after its creation,
// so its 10'000 ms leave a span of 9'500, and a, created 20 s later, starts at 20'000 - 500 =
// 19'500. An overlap of 30 s cuts the later span to start where the earlier ends, but one of 400
// ms leaves both spans whole, so spans may overlap slightly.
const TimelineCase kTimelines[] = {
    {"OneRecording", {outlinedRecording("a_20261216000000.ifv", kDay, 60'000)},
     {{"a_20261216000000.ifv"}, {{0, 0, 60'000}}, {}, {}}},
    {"OrderedByTimeNotName",
     {outlinedRecording("b.ifv", kDay + 60, 60'000), outlinedRecording("a.ifv", kDay + 120, 60'000),
      outlinedRecording("c.ifv", kDay, 60'000)},
     {{"c.ifv", "b.ifv", "a.ifv"}, {{0, 0, 60'000}, {1, 60'000, 120'000}, {2, 120'000, 180'000}}, {}, {}}},
    {"FirstStampCountsFromTheFirstSegment",
     // Created at the same second; b's first picture is 500 ms later.
     {outlinedRecording("b.ifv", kDay, 10'000, 1000, 1500), outlinedRecording("a.ifv", kDay + 20, 10'000, 0, 0)},
     {{"b.ifv", "a.ifv"}, {{0, 0, 9'500}, {1, 19'500, 29'500}}, {{9'500, 19'500}}, {}}},
    {"SameTimeByName",
     {outlinedRecording("b.ifv", kDay, 1000), outlinedRecording("a.ifv", kDay, 1000)},
     {{"a.ifv", "b.ifv"}, {{0, 0, 1000}}, {}, {1}}},
    {"GapBetweenRecordings",
     {outlinedRecording("a.ifv", kDay, 60'000), outlinedRecording("b.ifv", kDay + 600, 60'000)},
     {{"a.ifv", "b.ifv"}, {{0, 0, 60'000}, {1, 600'000, 660'000}}, {{60'000, 600'000}}, {}}},
    {"SubSecondGapIsNoGap",
     {outlinedRecording("a.ifv", kDay, 59'400), outlinedRecording("b.ifv", kDay + 60, 60'000)},
     {{"a.ifv", "b.ifv"}, {{0, 0, 59'400}, {1, 60'000, 120'000}}, {}, {}}},
    {"OverlapEntersTheLaterWhereTheEarlierEnds",
     {outlinedRecording("a.ifv", kDay, 60'000), outlinedRecording("b.ifv", kDay + 30, 60'000)},
     {{"a.ifv", "b.ifv"}, {{0, 0, 60'000}, {1, 60'000, 90'000}}, {}, {}}},
    {"SubSecondOverlapPlaysTheLaterFromItsStart",
     {outlinedRecording("a.ifv", kDay, 60'400), outlinedRecording("b.ifv", kDay + 60, 60'000)},
     {{"a.ifv", "b.ifv"}, {{0, 0, 60'400}, {1, 60'000, 120'000}}, {}, {}}},
    {"RecordingInsideAnEarlierIsNotPlayed",
     {outlinedRecording("a.ifv", kDay, 60'000), outlinedRecording("b.ifv", kDay + 10, 20'000),
      outlinedRecording("c.ifv", kDay + 70, 1000)},
     {{"a.ifv", "b.ifv", "c.ifv"}, {{0, 0, 60'000}, {2, 70'000, 71'000}}, {{60'000, 70'000}}, {1}}},
    {"AcrossMidnight",
     {outlinedRecording("a.ifv", kDay - 1800, kHourMs), outlinedRecording("b.ifv", kDay + 1800, kHourMs)},
     {{"a.ifv", "b.ifv"}, {{0, 0, kHourMs}, {1, kHourMs, 2 * std::int64_t{kHourMs}}}, {}, {}}},
};

INSTANTIATE_TEST_SUITE_P(Sets, Timeline, testing::ValuesIn(kTimelines), CaseName{});

// Two recordings of ten minutes from 14:00, with a gap of 40 minutes after
// the first, the second with a first segment starting at 5000.
SetTimeline twoWithAGap() {
    // The second starts 3000 s after the first, and its stamps count from 5000, not from 0. Its
    // first picture, stamped 5040, therefore stands at 3'000'000 + 40, and its end at 3'600'000.
    // Both the place and the jump cases rest on these numbers.
    return SetTimeline({outlinedRecording("ch01_20261216140000.ifv", kDay + 14 * 3600, 600'000),
                        outlinedRecording("ch01_20261216145000.ifv", kDay + 14 * 3600 + 3000, 600'000, 5000, 5040)});
}

struct PlaceCase {
    const char* name;
    std::int64_t setMs;
    // Absent from the end of the set onwards, where there is nothing left to play. A time before
    // the start or in the gap still has a place.
    std::optional<SetPlace> place;
};

class PlaceAt : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceAt, FindsTheRecordingAndItsStamp) {
    const SetTimeline timeline = twoWithAGap();
    const std::optional<SetPlace> place = timeline.placeAt(GetParam().setMs);
    // Stops the test on a mismatch, so that past the next line both optionals hold a value and can
    // be dereferenced.
    ASSERT_EQ(place.has_value(), GetParam().place.has_value());
    if (!place) return;
    EXPECT_EQ(place->recording, GetParam().place->recording);
    EXPECT_EQ(place->stamp, GetParam().place->stamp);
    // The place carries the time really reached, which may differ from the one asked for: -5
    // becomes 0, and 2'000'000, in the gap, moves forward to 3'000'040.
    EXPECT_EQ(place->setMs, GetParam().place->setMs);
    // The way back from stamp to set time must meet the same moment. For 3'100'000 the stamp is
    // 5000 + 100'000 = 105'000, and that must give 3'100'000 again.
    EXPECT_EQ(timeline.setTimeOf(place->recording, place->stamp), place->setMs);
}

// The second recording's first picture is at 14:50:00.040: set time 3'000'040.
const PlaceCase kPlaces[] = {
    {"Start", 0, SetPlace{0, 0, 0}},
    {"BeforeTheStart", -5, SetPlace{0, 0, 0}},
    {"InTheFirst", 123'456, SetPlace{0, 123'456, 123'456}},
    {"LastMomentOfTheFirst", 599'999, SetPlace{0, 599'999, 599'999}},
    {"EndOfTheFirstIsTheGap", 600'000, SetPlace{1, 5040, 3'000'040}},
    {"InTheGap", 2'000'000, SetPlace{1, 5040, 3'000'040}},
    {"StartOfTheSecond", 3'000'040, SetPlace{1, 5040, 3'000'040}},
    {"InTheSecond", 3'100'000, SetPlace{1, 105'000, 3'100'000}},
    {"TheEnd", 3'600'000, std::nullopt},
    {"PastTheEnd", 9'000'000, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Sets, PlaceAt, testing::ValuesIn(kPlaces), CaseName{});

TEST(Sets, SetTimeRunsWithTheClock) {
    const SetTimeline timeline = twoWithAGap();
    // The cast comes before the multiplication by 1000, which would wrap around in 32 bits.
    EXPECT_EQ(timeline.originClockMs(), (std::int64_t{kDay} + 14 * 3600) * 1000);
    EXPECT_EQ(timeline.clockOf(3'000'040), (std::int64_t{kDay} + 14 * 3600 + 50 * 60) * 1000 + 40);
    // The length runs from the first picture to the end of the last recording and includes the
    // gap: 600'000 played, 2'400'040 empty, 599'960 played.
    EXPECT_EQ(timeline.lengthMs(), 3'600'000);
}

struct JumpCase {
    const char* name;
    std::int64_t setMs;
    std::optional<std::int64_t> next;
    // Within the first second of a recording, previous goes to the recording before it, or nowhere
    // if there is none; from 1000 ms on it returns to the current start. So 999 gives nothing and
    // 1000 gives 0, while 3'000'500, only 460 ms into the second, gives 0 as well.
    std::optional<std::int64_t> previous;
};

class Jumps : public testing::TestWithParam<JumpCase> {};

TEST_P(Jumps, GoToRecordingStarts) {
    const SetTimeline timeline = twoWithAGap();
    // The comparison is between optionals, so a jump that must lead nowhere is checked as strictly
    // as one with a target.
    EXPECT_EQ(timeline.nextStart(GetParam().setMs), GetParam().next);
    EXPECT_EQ(timeline.previousStart(GetParam().setMs), GetParam().previous);
}

const JumpCase kJumps[] = {
    {"AtTheStart", 0, 3'000'040, std::nullopt},
    {"JustAfterTheStart", 999, 3'000'040, std::nullopt},
    {"InTheFirst", 1000, 3'000'040, 0},
    {"InTheGap", 2'000'000, 3'000'040, 0},
    {"JustIntoTheSecond", 3'000'500, std::nullopt, 0},
    {"InTheSecond", 3'100'000, std::nullopt, 3'000'040},
};

INSTANTIATE_TEST_SUITE_P(Sets, Jumps, testing::ValuesIn(kJumps), CaseName{});

// A month of one-hour recordings runs past 2^31 ms of set time.
TEST(Sets, AMonthIsHeldIn64Bits) {
    std::vector<SetRecording> month;
    // Each recording starts exactly where the one before it ends, so the month has no gaps and
    // recording n starts at n hours of set time.
    for (std::uint32_t hour = 0; hour < 720; ++hour)
        month.push_back(outlinedRecording("ch01_" + std::to_string(1000000 + hour) + ".ifv", kDay + hour * 3600,
                                          kHourMs));
    const SetTimeline timeline(month);
    // 720 hours are 2'592'000'000 ms, above the 2'147'483'647 that a signed 32-bit number can
    // hold.
    EXPECT_EQ(timeline.lengthMs(), 720 * std::int64_t{kHourMs});
    EXPECT_GT(timeline.lengthMs(), std::int64_t{INT32_MAX});
    EXPECT_TRUE(timeline.gaps().empty());
    // At 2'520'001'234 ms this also lies past the signed 32-bit limit, so the lookup and both
    // jumps are tried with large times, not just the length.
    const std::int64_t late = 700 * std::int64_t{kHourMs} + 1234;
    const std::optional<SetPlace> place = timeline.placeAt(late);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->recording, 700u);
    EXPECT_EQ(place->stamp, 1234u);
    EXPECT_EQ(timeline.nextStart(late), 701 * std::int64_t{kHourMs});
    // 1234 ms is more than a second into recording 700, so previous returns to that recording's
    // own start and not to 699's.
    EXPECT_EQ(timeline.previousStart(late), 700 * std::int64_t{kHourMs});
}

// With no recordings, time 0 is already the end: the length is 0, and both a place and a next
// start are absent.
TEST(Sets, AnEmptyTimelinePlaysNothing) {
    const SetTimeline timeline;
    EXPECT_TRUE(timeline.empty());
    EXPECT_EQ(timeline.lengthMs(), 0);
    EXPECT_FALSE(timeline.placeAt(0).has_value());
    EXPECT_FALSE(timeline.nextStart(0).has_value());
}

}  // namespace
}  // namespace halvera::test
