// The recorder's clock corrections the tools take: ±[DAYSd]HH:MM:SS.
#include "tests/tools/tools_fixtures.h"
#include "tools/common/clock_offset.h"

namespace halvera::tools::test {
namespace {

// Checks `parseClockOffset` against a table of texts, each with the signed seconds it must give or
// nullopt where it must be refused. One parameterised test compares the two optionals, so a
// refusal is told apart from an offset of zero. The name of a case becomes part of its test's
// name.
struct OffsetCase {
    std::string name;
    std::string text;
    std::optional<std::int64_t> seconds;
};

class ClockOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(ClockOffset, ReadsOnlyItsOwnForm) { EXPECT_EQ(parseClockOffset(GetParam().text), GetParam().seconds); }

// For example, "-1d02:03:04" is 86400 + 7200 + 180 + 4 = 93784 seconds, and the sign covers the
// whole sum: -93784. Hours stop short of 24 and minutes short of 60, while days may run to 400.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClockOffset,
    testing::Values(OffsetCase{"an_hour_behind", "-01:00:00", -3600}, OffsetCase{"seconds_ahead", "+00:00:59", 59},
                    OffsetCase{"days_ahead", "+400d00:00:00", 400 * 86400},
                    OffsetCase{"days_and_time_behind", "-1d02:03:04", -(86400 + 2 * 3600 + 3 * 60 + 4)},
                    OffsetCase{"no_sign", "01:00:00", std::nullopt}, OffsetCase{"seconds_alone", "+5", std::nullopt},
                    OffsetCase{"minutes_out_of_range", "+00:60:00", std::nullopt},
                    OffsetCase{"hours_out_of_range", "+24:00:00", std::nullopt},
                    OffsetCase{"one_digit_hours", "+1:00:00", std::nullopt},
                    OffsetCase{"a_sign_inside", "+-1:00:00", std::nullopt},
                    OffsetCase{"days_without_digits", "+d01:00:00", std::nullopt},
                    OffsetCase{"trailing_text", "+01:00:00x", std::nullopt}, OffsetCase{"empty", "", std::nullopt}),
    CaseName());

}  // namespace
}  // namespace halvera::tools::test
