// An open set: switching cameras, the texts of the picture on show, and
// times asked for on the corrected clock.
#include <gtest/gtest.h>

#include "recording_set/set_session.h"
#include "tests/recording_set/set_recording_fixtures.h"
#include "tests/support/named_cases.h"

namespace halvera::test {
namespace {
using halvera::test::PrintTo;
using namespace halvera::recording_set;

// Opens sessions on a set of two cameras and checks what a viewer reads and types. Set times count
// in milliseconds from the chosen camera's first recording, so the same number means another clock
// time after a switch. The correction shifts the texts shown and is taken off again from times
// asked for.
constexpr std::uint32_t kDay = 1'797'379'200;  // 2026-12-16 00:00:00

// Camera ch01_ at 23:50 and 00:10 (across midnight); ch02_ at 08:00.
SetContents twoCameras() {
    SetContents contents;
    contents.cameras.push_back({"ch01_",
                                {outlinedRecording("ch01_20261216235000.ifv", kDay + 86'400 - 600, 600'000),
                                 outlinedRecording("ch01_20261217001000.ifv", kDay + 86'400 + 600, 600'000)}});
    contents.cameras.push_back({"ch02_", {outlinedRecording("ch02_20261216080000.ifv", kDay + 8 * 3600, 60'000)}});
    return contents;
}

TEST(SetSession, ShowsTheClockAndThePlaceOfThePictureOnShow) {
    const SetSession session(twoCameras());
    EXPECT_EQ(session.clockTextAt(0), "2026-12-16 23:50:00.0");
    // The second recording begins 20 minutes after the first, at set time 1200000, so this is half
    // a second into it. The first ends at 600000, which puts 700000 below in the gap.
    EXPECT_EQ(session.clockTextAt(1'200'500), "2026-12-17 00:10:00.5");
    EXPECT_EQ(session.placeTextAt(1'200'500), "recording 2 of 2");
    EXPECT_EQ(session.placeTextAt(700'000), "") << "in the gap";
}

TEST(SetSession, SwitchesCameras) {
    SetSession session(twoCameras());
    // Gives the playhead a current recording first, so that the check after the switch shows that
    // it was reset and not merely never set.
    session.playhead().goTo(0);
    ASSERT_TRUE(session.chooseCamera(1));
    EXPECT_EQ(session.camera(), 1u);
    EXPECT_EQ(session.timeline().recordings().size(), 1u);
    EXPECT_FALSE(session.playhead().current().has_value());
    EXPECT_EQ(session.clockTextAt(0), "2026-12-16 08:00:00.0");
    // Only indices 0 and 1 exist. An index past the last camera is refused through the return
    // value.
    EXPECT_FALSE(session.chooseCamera(2));
}

struct AskedCase {
    const char* name;
    const char* text;
    std::int64_t correctionMs;
    std::optional<std::int64_t> setMs;
};

class SessionAskedTime : public testing::TestWithParam<AskedCase> {};

TEST_P(SessionAskedTime, IsReadOnTheCorrectedClock) {
    SetSession session(twoCameras(), GetParam().correctionMs);
    EXPECT_EQ(session.askedTime(GetParam().text), GetParam().setMs);
}

// A bare time belongs to the first day as shown, after correction. An hour on, the set begins at
// 00:50 on the 17th, so 00:55:00 is 300000; taken on the 16th it would be a day too early. Times
// before the set are not refused and come out negative, as in 1500000 - 86400000.
const AskedCase kAsked[] = {
    {"FullTime", "2026-12-17 00:15:00", 0, 1'500'000},
    {"TimeOnTheFirstDay", "23:55:00", 0, 300'000},
    {"TimeOfDayBeforeTheSetIsThatDay", "00:15:00", 0, 1'500'000 - 86'400'000},
    {"CorrectedAnHourBack", "22:55:00", -3'600'000, 300'000},
    {"CorrectedOntoTheNextDay", "2026-12-17 00:55:00", 3'600'000, 300'000},
    {"CorrectedFirstDayMoves", "00:55:00", 3'600'000, 300'000},
    {"NoTime", "later", 0, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(SetSession, SessionAskedTime, testing::ValuesIn(kAsked), CaseName{});

TEST(SetSession, FileInfoDescribesTheRecordingOnShowThenTheSet) {
    const SetSession session(twoCameras(), 3'600'000);
    const std::vector<std::string> lines = session.infoLines(1);
    ASSERT_GE(lines.size(), 5u);
    // The argument counts from 0, so 1 is the second recording. Its stored start of 00:10 is shown
    // as 01:10 under the correction of one hour, and the set's own lines follow from the fourth
    // line on.
    EXPECT_EQ(lines[0], "Recording: ch01_20261217001000.ifv");
    EXPECT_EQ(lines[1], "First picture: 2026-12-17 01:10:00.0");
    EXPECT_EQ(lines[3], "Set: camera \"ch01_\", 2 recordings, 2 cameras in all");
    EXPECT_EQ(lines.back(), "Clock correction: +01:00:00 (applied to every time shown)");
}

}  // namespace
}  // namespace halvera::test
