// Pictures shown while playing backwards keep the recorded pace: on time
// each waits its delay; after the loop stood to decode a group again, the
// pictures whose time went by are passed over; far behind, the pace starts
// afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "playback/backward_pace.h"

namespace halvera::playback {
namespace {

struct PaceRow {
    const char* name;
    std::uint32_t stoodMs;      // how long the loop stood before the next picture
    std::uint32_t passedOver;   // pictures 40 ms apart passed over
    std::uint32_t waitMs;       // the wait after the picture shown
};

void PrintTo(const PaceRow& row, std::ostream* out) { *out << row.name; }

class BackwardPaceTest : public ::testing::TestWithParam<PaceRow> {};

TEST_P(BackwardPaceTest, PassesOverThePicturesWhoseTimeWentBy) {
    constexpr std::uint32_t kDelay = 40;
    const PaceRow& row = GetParam();
    BackwardPace pace;
    std::uint32_t now = 0xFFFF'FFF0u;  // the clock wraps on the way
    pace.begin(now);
    pace.advance(kDelay);  // the first picture back, on time
    EXPECT_EQ(pace.waitFrom(now), kDelay);
    now += kDelay + row.stoodMs;
    std::uint32_t passed = 0;
    while (pace.isPast(kDelay, now)) {
        pace.advance(kDelay);
        ++passed;
    }
    pace.advance(kDelay);
    EXPECT_EQ(passed, row.passedOver);
    EXPECT_EQ(pace.waitFrom(now), row.waitMs);
}

INSTANTIATE_TEST_SUITE_P(
    Stands, BackwardPaceTest,
    ::testing::Values(PaceRow{"OnTime", 0, 0, 40}, PaceRow{"LateByLessThanAFrame", 30, 0, 10},
                      PaceRow{"LateByAFrame", 40, 0, 0}, PaceRow{"LateByJustOverAFrame", 41, 0, 0},
                      PaceRow{"AGroupDecodedAgain", 248, 5, 0}, PaceRow{"TwoGroups", 500, 11, 0}),
    [](const ::testing::TestParamInfo<PaceRow>& row) { return std::string(row.param.name); });

TEST(BackwardPace, FarBehindItStartsAfresh) {
    BackwardPace pace;
    pace.begin(1000);
    pace.advance(40);
    const std::uint32_t now = 1040 + BackwardPace::kLongestLateMs + 1;
    EXPECT_EQ(pace.waitFrom(now), 0u);
    pace.advance(40);
    EXPECT_EQ(pace.waitFrom(now), 40u) << "the next picture is due a delay after now";
}

TEST(BackwardPace, StopsUntilBegunAgain) {
    BackwardPace pace;
    EXPECT_FALSE(pace.running());
    pace.begin(5);
    EXPECT_TRUE(pace.running());
    pace.stop();
    EXPECT_FALSE(pace.running());
}

}  // namespace
}  // namespace halvera::playback
