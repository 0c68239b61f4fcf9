// The recorder's clock as text and back: dates read as UTC without any
// zone, tenths cut, corrections and asked-for times.
#include <gtest/gtest.h>

#include <optional>

#include "recording_set/recorder_clock.h"
#include "tests/support/named_cases.h"

namespace halvera::test {
namespace {
using halvera::test::PrintTo;
using namespace halvera::recording_set;

// Checks the conversions between milliseconds on the recorder's clock and text, one table of cases
// for each kind: clock times, corrections, asked-for times and durations. Clock texts and
// corrections are also parsed back, so the writing and reading sides must agree. Parsers answer
// with an empty optional when they refuse a text. Several cases sit at or below zero, where
// division that rounds toward zero would give the wrong second or day.
struct ClockTextCase {
    const char* name;
    std::int64_t clockMs;
    const char* text;
};

class ClockText : public testing::TestWithParam<ClockTextCase> {};

TEST_P(ClockText, ShowsTheStoredTime) {
    EXPECT_EQ(clockText(GetParam().clockMs), GetParam().text);
    // And back, to the second.
    const auto parsed = parseClockTime(std::string(GetParam().text).substr(0, 19), 0);
    ASSERT_TRUE(parsed.has_value());
    // The expected value is rounded down to a whole second, also below zero. For -1 the remainder
    // is -1, which becomes 999, and -1 - 999 gives -1000, the second that 23:59:59 names. A plain
    // % would leave 0.
    EXPECT_EQ(*parsed, GetParam().clockMs - ((GetParam().clockMs % 1000) + 1000) % 1000);
}

// Tenths are cut, never rounded: 950 ms before midnight stays .9 and does not carry into the next
// day. The cases past 2038 and at 4294967295 seconds need more than a signed 32-bit count of
// seconds.
const ClockTextCase kClockTexts[] = {
    {"Epoch", 0, "1970-01-01 00:00:00.0"},
    {"TenthsAreCut", 1'797'000'000'999, "2026-12-11 14:40:00.9"},
    {"LastTenthBeforeMidnight", 1'797'033'599'950, "2026-12-11 23:59:59.9"},
    {"Midnight", 1'797'033'600'000, "2026-12-12 00:00:00.0"},
    {"LeapDay", 1'709'164'800'000, "2024-02-29 00:00:00.0"},
    {"AfterLeapDay", 1'709'251'200'000, "2024-03-01 00:00:00.0"},
    {"Past2038", 2'200'000'000'000, "2039-09-18 23:06:40.0"},
    {"LargestStoredSecond", 4'294'967'295'000, "2106-02-07 06:28:15.0"},
    {"BeforeEpoch", -1, "1969-12-31 23:59:59.9"},
    {"Year2000", 946'684'800'000, "2000-01-01 00:00:00.0"},
};

INSTANTIATE_TEST_SUITE_P(Clock, ClockText, testing::ValuesIn(kClockTexts), CaseName{});

struct CorrectionCase {
    const char* name;
    const char* text;
    std::optional<std::int64_t> ms;
};

class ClockCorrection : public testing::TestWithParam<CorrectionCase> {};

TEST_P(ClockCorrection, IsReadAsGiven) {
    EXPECT_EQ(parseClockCorrection(GetParam().text), GetParam().ms);
    if (GetParam().ms) {
        // The value is compared, not the text, because the written form may differ from the one
        // read, as when the input had no sign.
        EXPECT_EQ(parseClockCorrection(clockCorrectionText(*GetParam().ms)), GetParam().ms);
    }
}

// The sign covers days and time together: -1d12:30:15 is -(86400 + 45015) seconds, or -131415000
// ms. A correction of 400 days is 34560000000 ms, which does not fit in 32 bits.
const CorrectionCase kCorrections[] = {
    {"HourBack", "-01:00:00", -3'600'000},
    {"HourOn", "+01:00:00", 3'600'000},
    {"NoSign", "00:00:30", 30'000},
    {"Days", "+400d00:00:00", 400 * kMsPerDay},
    {"DaysBack", "-1d12:30:15", -(kMsPerDay + ((12 * 60 + 30) * 60 + 15) * 1000)},
    {"Zero", "+00:00:00", 0},
    {"NoSeconds", "-01:00", std::nullopt},
    {"HourOutOfRange", "+24:00:00", std::nullopt},
    {"MinuteOutOfRange", "+00:60:00", std::nullopt},
    {"NoDayNumber", "+d01:00:00", std::nullopt},
    {"Trailing", "+01:00:00x", std::nullopt},
    {"Empty", "", std::nullopt},
    {"OneDigitHour", "+1:00:00", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Clock, ClockCorrection, testing::ValuesIn(kCorrections), CaseName{});

TEST(Clock, CorrectionTextsAreShort) {
    EXPECT_EQ(clockCorrectionText(-3'600'000), "-01:00:00");
    EXPECT_EQ(clockCorrectionText(400 * kMsPerDay + 1000), "+400d00:00:01");
}

struct AskedTimeCase {
    const char* name;
    const char* text;
    std::optional<std::int64_t> ms;
};

class AskedTime : public testing::TestWithParam<AskedTimeCase> {};

// The first day of these cases is 2026-12-16.
constexpr std::int64_t kFirstDay = 1'797'379'200'000;

TEST_P(AskedTime, IsReadOnTheRecordersClock) { EXPECT_EQ(parseClockTime(GetParam().text, kFirstDay), GetParam().ms); }

// A time without a date is added to the first day, so 14:30:00 gives kFirstDay + 52200000. A full
// date ignores that day. Dates that do not exist are refused, not carried over into the next
// month.
const AskedTimeCase kAskedTimes[] = {
    {"DateAndTime", "2026-12-16 12:00:15", kFirstDay + (12 * 3600 + 15) * 1000},
    {"WithT", "2026-12-16T12:00:15", kFirstDay + (12 * 3600 + 15) * 1000},
    {"NextDay", "2026-12-17 00:00:00", kFirstDay + kMsPerDay},
    {"TimeOnTheFirstDay", "14:30:00", kFirstDay + (14 * 3600 + 30 * 60) * 1000},
    {"LastSecondOfTheDay", "23:59:59", kFirstDay + kMsPerDay - 1000},
    {"NoSuchDate", "2026-02-30 00:00:00", std::nullopt},
    {"NoSuchMonth", "2026-13-01 00:00:00", std::nullopt},
    {"HourOutOfRange", "24:00:00", std::nullopt},
    {"NoSeconds", "2026-12-16 12:00", std::nullopt},
    {"Words", "noon", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Clock, AskedTime, testing::ValuesIn(kAskedTimes), CaseName{});

struct DurationCase {
    const char* name;
    std::int64_t ms;
    const char* text;
};

class DurationText : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationText, CountsWholeSeconds) { EXPECT_EQ(durationText(GetParam().ms), GetParam().text); }

// Hours have one digit until a day is reached, then two after the day count. 25 hours less 1 ms is
// 89999 whole seconds, which is one day and 3599 seconds, hence 1d 00:59:59.
const DurationCase kDurations[] = {
    {"Nothing", 0, "0:00:00"},
    {"Seconds", 9'999, "0:00:09"},
    {"Hours", 25 * 3'600'000 - 1, "1d 00:59:59"},
    {"Hour", 3'600'000, "1:00:00"},
    {"Month", 30 * kMsPerDay, "30d 00:00:00"},
};

INSTANTIATE_TEST_SUITE_P(Clock, DurationText, testing::ValuesIn(kDurations), CaseName{});

TEST(Clock, StartOfDayIsMidnightOnTheStoredClock) {
    EXPECT_EQ(startOfDay(kFirstDay + 5), kFirstDay);
    EXPECT_EQ(startOfDay(kFirstDay - 1), kFirstDay - kMsPerDay);
    // One millisecond before the epoch belongs to the day before it, so the result must round down
    // and not toward zero.
    EXPECT_EQ(startOfDay(-1), -kMsPerDay);
}

}  // namespace
}  // namespace halvera::test
