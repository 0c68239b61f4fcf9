// The day bar's arithmetic: pixels to set times and back, zooming at the
// pointer between the whole set and a minute, panning within the set, and
// marks on the clock's whole steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "recording_set/timeline_view.h"
#include "tests/support/named_cases.h"

namespace halvera::test {
namespace {
using halvera::test::PrintTo;
using namespace halvera::recording_set;

constexpr std::int64_t kHour = 3'600'000;
// A length in milliseconds here, used as the size of the set; the date itself is in kMidnight.
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kMidnight = 1'797'379'200'000;  // 2026-12-16 00:00:00
// Over a whole day one pixel is 86'400'000 / 960 = 90'000 ms, so the chosen pixels fall on exact
// times.
constexpr int kWidth = 960;

struct PixelCase {
    const char* name;
    double x;
    std::int64_t setMs;
};

class WholeDay : public testing::TestWithParam<PixelCase> {};

TEST_P(WholeDay, PixelsAndTimesMeet) {
    const TimelineView view(kDay);
    EXPECT_EQ(view.timeAt(GetParam().x, kWidth), GetParam().setMs);
    // A pixel outside the bar gives the nearest end of the set, so the way back leads to the edge
    // and not to the pixel: -10 gives time 0, which gives x 0.
    EXPECT_DOUBLE_EQ(view.xOf(GetParam().setMs, kWidth), std::clamp(GetParam().x, 0.0, double{kWidth}));
}

const PixelCase kPixels[] = {
    {"LeftEdge", 0, 0},
    {"Noon", 480, 12 * kHour},
    {"RightEdge", 960, kDay},
    {"SixAm", 240, 6 * kHour},
    {"LeftOfTheBar", -10, 0},
    {"RightOfTheBar", 1000, kDay},
};

INSTANTIATE_TEST_SUITE_P(DayBar, WholeDay, testing::ValuesIn(kPixels), CaseName{});

struct ZoomCase {
    const char* name;
    // Each factor multiplies the span shown: below 1 zooms in, above 1 zooms out.
    std::vector<double> factors;  // applied at x in turn
    double x;
    std::int64_t from;
    std::int64_t span;
};

class Zoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, KeepsTheTimeUnderThePointer) {
    TimelineView view(kDay);
    // Must be read before the first zoom, since it is the time that the pointer has to keep.
    const std::int64_t pinned = view.timeAt(GetParam().x, kWidth);
    for (double factor : GetParam().factors) view.zoomAt(GetParam().x, kWidth, factor);
    EXPECT_EQ(view.fromMs(), GetParam().from);
    EXPECT_EQ(view.spanMs(), GetParam().span);
    // A view stopped by either end of the set cannot always keep the pointer's time, so drift is
    // checked only when it touches neither end.
    if (view.fromMs() > 0 && view.toMs() < kDay) {
        EXPECT_LE(std::llabs(view.timeAt(GetParam().x, kWidth) - pinned), 100);
    }
}

// At x 240, a quarter of the bar, 6 h stays put while the span halves to 12 h, so the view starts
// at 6 - 12 / 4 = 3 h. Three factors of 0.01 would leave 86 ms of a day, but the span stops at
// 60'000.
const ZoomCase kZooms[] = {
    {"InAtNoon", {0.5}, 480, 6 * kHour, 12 * kHour},
    {"InAtSixAm", {0.5}, 240, 3 * kHour, 12 * kHour},
    {"InAtTheLeftEdge", {0.25}, 0, 0, 6 * kHour},
    {"DownToAMinute", {0.01, 0.01, 0.01}, 480, 12 * kHour - 30'000, 60'000},
    {"NotWiderThanTheSet", {0.5, 4.0}, 100, 0, kDay},
    {"InThenOutAtTheRightEdge", {0.5, 1.5}, 960, 6 * kHour, 18 * kHour},
};

INSTANTIATE_TEST_SUITE_P(DayBar, Zoom, testing::ValuesIn(kZooms), CaseName{});

TEST(DayBar, PansWithinTheSet) {
    TimelineView view(kDay);
    view.zoomAt(480, kWidth, 0.25);  // 6 h around noon: 09:00 to 15:00
    // The pans below are worked out from this start, so the test ends here if it is wrong.
    ASSERT_EQ(view.fromMs(), 9 * kHour);
    view.panBy(160, kWidth);  // a sixth of the bar: an hour earlier
    EXPECT_EQ(view.fromMs(), 8 * kHour);
    // Ten widths would be 60 h earlier; the view stops at the start of the set.
    view.panBy(10 * kWidth, kWidth);
    EXPECT_EQ(view.fromMs(), 0);
    view.panBy(-10 * kWidth, kWidth);
    EXPECT_EQ(view.toMs(), kDay);
}

TEST(DayBar, AShortSetShowsAMinute) {
    const TimelineView view(20'000);
    EXPECT_EQ(view.spanMs(), kNarrowestViewMs);
    // The set fills only a third of the bar: 20'000 of 60'000 ms, times 600 pixels.
    EXPECT_DOUBLE_EQ(view.xOf(20'000, 600), 200);
}

TEST(DayBar, AMonthIsHeldIn64Bits) {
    TimelineView view(30 * kDay);
    EXPECT_EQ(view.timeAt(kWidth, kWidth), 30 * kDay);
    // Unbounded, this would leave a span of under 3 ms. The narrowest span applies instead, still
    // pinned to the right edge.
    view.zoomAt(kWidth, kWidth, 1e-9);
    EXPECT_EQ(view.spanMs(), kNarrowestViewMs);
    EXPECT_EQ(view.toMs(), 30 * kDay);
}

struct MarksCase {
    const char* name;
    // The clock's milliseconds at set time 0. Marks follow the clock, so this decides where they
    // fall in the set.
    std::int64_t clockOfZero;
    std::int64_t length;
    std::vector<std::string> labels;
};

class Marks : public testing::TestWithParam<MarksCase> {};

TEST_P(Marks, StandOnTheClocksWholeSteps) {
    const TimelineView view(GetParam().length);
    std::vector<std::string> labels;
    // The 60 is the least distance in pixels between marks, which decides the step.
    for (const TimelineMark& mark : view.marks(kWidth, GetParam().clockOfZero, 60)) {
        labels.push_back(mark.label);
        EXPECT_NEAR(mark.x, view.xOf(mark.setMs, kWidth), 1e-9);
    }
    EXPECT_EQ(labels, GetParam().labels);
}

// For a day, one hour is 40 pixels, too close, so the step is two hours at 80. For four hours, 15
// minutes are exactly 60 pixels, which is enough. A mark at midnight shows the date instead of the
// time, and marks on both edges are included.
const MarksCase kMarks[] = {
    // 960 pixels for an hour: five minutes are 80 pixels, the first step of at least 60.
    {"AnHourFromQuarterPast", kMidnight + 14 * kHour + 15 * 60'000, kHour,
     {"14:15", "14:20", "14:25", "14:30", "14:35", "14:40", "14:45", "14:50", "14:55", "15:00", "15:05", "15:10",
      "15:15"}},
    {"ADayFromMidnight", kMidnight, kDay,
     {"12-16", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00", "14:00", "16:00", "18:00", "20:00", "22:00",
      "12-17"}},
    {"AcrossMidnight", kMidnight - 2 * kHour, 4 * kHour,
     {"22:00", "22:15", "22:30", "22:45", "23:00", "23:15", "23:30", "23:45", "12-16", "00:15", "00:30", "00:45",
      "01:00", "01:15", "01:30", "01:45", "02:00"}},
};

INSTANTIATE_TEST_SUITE_P(DayBar, Marks, testing::ValuesIn(kMarks), CaseName{});

}  // namespace
}  // namespace halvera::test
