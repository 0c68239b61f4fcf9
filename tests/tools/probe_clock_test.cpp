// halvera-probe with a correction of the recorder's clock: every time of
// day it prints is shifted, in text and JSON, for a folder and for a single
// recording, and it says so; a value it cannot read is a command-line error.
#include <fstream>

#include "tests/tools/tools_fixtures.h"

namespace halvera::tools::test {
namespace {

namespace fs = std::filesystem;

// 2026-12-31 23:59:57 and 2027-01-01 00:01:00 on the recorder's clock.
constexpr std::int64_t kBeforeNewYear = 1798761597;
// This is 63 s after kBeforeNewYear. With recordings of 6 s the folder therefore spans 63 + 6 = 69
// s and has a gap of 63 - 6 = 57 s, and the expected reports below are written for both numbers.
constexpr std::int64_t kAfterNewYear = 1798761660;

// Camera ch01_ over the turn of the year: 23:59:57 to 00:00:02.9 and
// 00:01:00 to 00:01:05.9 (copies of the 6 s tone recording), a gap between.
class YearEndFolder {
public:
    // The folder has to exist before the recording maker writes into it. The stamp in each file
    // name is the UTC time of the creation time passed with it, so names and headers agree.
    YearEndFolder() {
        fs::create_directory(folder());
        copy("ch01_20261231235957.ifv", kBeforeNewYear);
        copy("ch01_20270101000100.ifv", kAfterNewYear);
    }
    // A directory of its own within the scratch directory, so that the file json() writes lies
    // beside the recordings and not among them.
    fs::path folder() const { return dir_.file("year-end"); }
    std::string first() const { return (folder() / "ch01_20261231235957.ifv").string(); }
    // Saves a program's output where jq can read it. The unnamed stream is destroyed at the end of
    // its statement, so the text is written out before the path is returned.
    std::string json(const std::string& text) const {
        const fs::path path = dir_.file("probe.json");
        std::ofstream(path) << text;
        return path.string();
    }

private:
    void copy(const std::string& name, std::int64_t creationTime) const {
        const Ran ran = run(std::string(HALVERA_RECMAKER) + " -o " + quote((folder() / name).string()) +
                            " --copy-of " + quote(kToneRecording) + " --creation-time " + std::to_string(creationTime));
        // A failed copy fails the test but does not stop it, so the checks that follow still run
        // and may fail as well.
        if (ran.status != 0) ADD_FAILURE() << ran.err;
    }
    ScratchDir dir_;
};

// The expected times are written out rather than computed, so the test does not share the
// program's arithmetic. The text cuts to tenths and does not round: a last picture at 2.978 s
// stands as 2.9. The gap begins 40 ms after that picture, 3.018 in JSON and 3.0 in text.
struct CorrectionCase {
    std::string name;
    // Goes into the shell command unquoted, so it may be one word or two; when empty it leaves
    // only an extra space.
    std::string option;      // on the command line before the path
    std::string says;        // the text's line of the correction; empty: none
    // Compact, as jq -c prints it, because it is compared as text; null where no correction is
    // given.
    std::string correction;  // the JSON of .clock_correction
    // The first recording's first and last pictures, the second's, the
    // gap's ends, as the text gives them, and some as the JSON does.
    std::string firstPicture, firstLast, secondFirst, lastPicture, gapFrom, gapTo;
    std::string firstUtc, secondUtc, gapFromUtc;
    std::string singleClock;  // the single recording's clock line
    // The stored seconds stay the same under every correction; the corrected time is only added
    // after them.
    std::string singleCreated;  // the single recording's header: created ...
};

class ProbeClockCorrection : public testing::TestWithParam<CorrectionCase> {};

TEST_P(ProbeClockCorrection, ShiftsEveryTimeOfTheFolderInText) {
    const CorrectionCase& c = GetParam();
    YearEndFolder folder;
    const Ran ran = run(std::string(HALVERA_PROBE) + " " + c.option + " " + quote(folder.folder().string()));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const std::string head = folder.folder().string() + ": set of camera ch01_, 2 recordings\n";
    // The whole output is compared, so a line added to or dropped from the report fails here. The
    // durations are the same in every case, since a correction moves both ends alike: 2 x 6 s
    // recorded, 69 s from first to last, 57 s between.
    const std::string expected =
        head + (c.says.empty() ? "" : "  times of day   " + c.says + "\n") + "  first picture  " + c.firstPicture +
        "\n  last picture   " + c.lastPicture + "\n  recorded       0:00:12 of 0:01:09, 1 gap\n  recordings\n" +
        "    ch01_20261231235957.ifv  " + c.firstPicture + " to " + c.firstLast + "  sound\n" +
        "    ch01_20270101000100.ifv  " + c.secondFirst + " to " + c.lastPicture + "  sound\n" +
        "  gaps between recordings\n    " + c.gapFrom + " to " + c.gapTo + " (0:00:57)\n";
    EXPECT_EQ(ran.out, expected);
}

TEST_P(ProbeClockCorrection, ShiftsEveryTimeOfTheFolderInJson) {
    const CorrectionCase& c = GetParam();
    YearEndFolder folder;
    const Ran ran = run(std::string(HALVERA_PROBE) + " --json " + c.option + " " + quote(folder.folder().string()));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string json = folder.json(ran.out);
    // In jq the comma binds tighter than the pipe, so the three values inside the parentheses are
    // read from the first set, and those after them from the whole document again.
    const Ran checked = run("jq -c '[.clock_correction, (.sets[0] | .first_picture_utc, "
                            "[.recordings[].first_picture_utc], .gaps[0].from_utc), "
                            "[.recordings[].first_frame_utc], .recordings[0].header.file_properties.creation_time]' " +
                            quote(json));
    // The creation time is expected as stored in every case: a correction shifts the derived times
    // and leaves the header's own field alone.
    EXPECT_EQ(checked.out, "[" + c.correction + ",\"" + c.firstUtc + "\",[\"" + c.firstUtc + "\",\"" + c.secondUtc +
                               "\"],\"" + c.gapFromUtc + "\",[\"" + c.firstUtc + "\",\"" + c.secondUtc + "\"]," +
                               std::to_string(kBeforeNewYear) + "]\n")
        << ran.out;
}

TEST_P(ProbeClockCorrection, ShiftsTheTimesOfASingleRecording) {
    const CorrectionCase& c = GetParam();
    YearEndFolder folder;
    const Ran text = run(std::string(HALVERA_PROBE) + " " + c.option + " " + quote(folder.first()));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("  clock            " + c.singleClock + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(", created " + c.singleCreated + ", "), std::string::npos) << text.out;
    // With no correction this looks only for the label followed by nothing, which a line with some
    // text would not match. The next check therefore looks for the label alone.
    EXPECT_EQ(text.out.find("  times of day     " + c.says + "\n") != std::string::npos, !c.says.empty()) << text.out;
    EXPECT_EQ(text.out.find("times of day") != std::string::npos, !c.says.empty()) << text.out;

    // Here the option stands before --json and in the folder's test after it, so both orders are
    // covered. A single recording belongs to no set, hence the empty list.
    const Ran json = run(std::string(HALVERA_PROBE) + " " + c.option + " --json " + quote(folder.first()) +
                         " | jq -c '[.clock_correction, .recordings[0].first_frame_utc, .sets]'");
    EXPECT_EQ(json.out, "[" + c.correction + ",\"" + c.firstUtc + "\",[]]\n");
    // The short form has no time of day to correct, and takes the option too.
    EXPECT_EQ(run(std::string(HALVERA_RECINFO) + " " + c.option + " " + quote(folder.first())).status, 0);
}

// The cases cross a date boundary in different ways. An hour back keeps the second recording in
// the old year. 400 days are 34560000000 ms, more than 32 bits hold, and lead from 2026-12-31 over
// 365 days to 2027-12-31 and 35 more to 2028-02-04. Three seconds land exactly on midnight, and
// their zero days are dropped from the printed text.
INSTANTIATE_TEST_SUITE_P(
    Corrections, ProbeClockCorrection,
    testing::Values(
        CorrectionCase{"none", "", "", "null", "2026-12-31 23:59:57.0", "2027-01-01 00:00:02.9", "2027-01-01 00:01:00.0", "2027-01-01 00:01:05.9",
                       "2027-01-01 00:00:03.0", "2027-01-01 00:01:00.0",
                       "2026-12-31T23:59:57.000Z", "2027-01-01T00:01:00.000Z", "2027-01-01T00:00:03.018Z",
                       "first frame 2026-12-31 23:59:57.000 UTC, last frame 2027-01-01 00:00:02.978 UTC",
                       "1798761597 (2026-12-31 23:59:57 UTC)"},
        CorrectionCase{"an_hour_behind_back_over_the_new_year", "--clock-offset -01:00:00",
                       "the recorder's clock as stored, corrected by -01:00:00",
                       "{\"ms\":-3600000,\"text\":\"-01:00:00\"}", "2026-12-31 22:59:57.0", "2026-12-31 23:00:02.9", "2026-12-31 23:01:00.0", "2026-12-31 23:01:05.9",
                       "2026-12-31 23:00:03.0", "2026-12-31 23:01:00.0",
                       "2026-12-31T22:59:57.000Z", "2026-12-31T23:01:00.000Z", "2026-12-31T23:00:03.018Z",
                       "first frame 2026-12-31 22:59:57.000 UTC, last frame 2026-12-31 23:00:02.978 UTC",
                       "1798761597 (2026-12-31 23:59:57 UTC; corrected 2026-12-31 22:59:57)"},
        CorrectionCase{"400_days_ahead_into_a_leap_year", "--clock-offset +400d00:00:00",
                       "the recorder's clock as stored, corrected by +400d00:00:00",
                       "{\"ms\":34560000000,\"text\":\"+400d00:00:00\"}", "2028-02-04 23:59:57.0", "2028-02-05 00:00:02.9", "2028-02-05 00:01:00.0", "2028-02-05 00:01:05.9",
                       "2028-02-05 00:00:03.0", "2028-02-05 00:01:00.0", "2028-02-04T23:59:57.000Z", "2028-02-05T00:01:00.000Z",
                       "2028-02-05T00:00:03.018Z",
                       "first frame 2028-02-04 23:59:57.000 UTC, last frame 2028-02-05 00:00:02.978 UTC",
                       "1798761597 (2026-12-31 23:59:57 UTC; corrected 2028-02-04 23:59:57)"},
        CorrectionCase{"joined_form_days_of_zero", "--clock-offset=+0d00:00:03",
                       "the recorder's clock as stored, corrected by +00:00:03", "{\"ms\":3000,\"text\":\"+00:00:03\"}",
                       "2027-01-01 00:00:00.0", "2027-01-01 00:00:05.9", "2027-01-01 00:01:03.0", "2027-01-01 00:01:08.9",
                       "2027-01-01 00:00:06.0", "2027-01-01 00:01:03.0", "2027-01-01T00:00:00.000Z",
                       "2027-01-01T00:01:03.000Z", "2027-01-01T00:00:06.018Z",
                       "first frame 2027-01-01 00:00:00.000 UTC, last frame 2027-01-01 00:00:05.978 UTC",
                       "1798761597 (2026-12-31 23:59:57 UTC; corrected 2027-01-01 00:00:00)"}),
    CaseName());

struct BadValueCase {
    std::string name;
    // A bare --clock-offset must not come last here, or the recording's path would be taken as the
    // word after it; a value missing at the end has its own test below.
    std::string arguments;  // before the recording
};

class ProbeClockRefused : public testing::TestWithParam<BadValueCase> {};

TEST_P(ProbeClockRefused, IsACommandLineErrorOfOneLine) {
    const BadValueCase& c = GetParam();
    for (const char* program : {HALVERA_PROBE, HALVERA_RECINFO}) {
        const Ran ran = run(std::string(program) + " " + c.arguments + " " + quote(kToneRecording));
        EXPECT_EQ(ran.status, 2) << program;
        EXPECT_EQ(ran.out, "") << program;
        // The message has to begin right after the program's name, a colon and a space: for
        // halvera-probe, 13 characters, that is position 15.
        EXPECT_EQ(ran.err.find("--clock-offset needs "), fs::path(program).filename().string().size() + 2) << ran.err;
        // The first line break is the last character, so the error is one line. For an empty text
        // both sides would be npos, which the check before this one rules out.
        EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << ran.err;
    }
}

// A sign and two digits of hours are required, and a full day has to be given as days: -24:00:00
// is refused. Days alone are refused too, as the time must follow them.
INSTANTIATE_TEST_SUITE_P(
    Values, ProbeClockRefused,
    testing::Values(BadValueCase{"no_sign", "--clock-offset 01:00:00"},
                    BadValueCase{"one_digit_hours", "--clock-offset +1:00:00"},
                    BadValueCase{"hours_of_a_day", "--clock-offset=-24:00:00"},
                    BadValueCase{"empty_joined", "--clock-offset="},
                    BadValueCase{"a_flag_is_no_value", "--clock-offset --json"},
                    BadValueCase{"days_without_time", "--clock-offset +3d"}),
    CaseName());

// With nothing after the option there is no word to examine, unlike the cases above. This is a
// plain TEST, so it takes no parameter and does not use the fixture of the same name.
TEST(ProbeClockRefused, AValueMissingAtTheEndIsACommandLineError) {
    const Ran ran = run(std::string(HALVERA_PROBE) + " " + quote(kToneRecording) + " --clock-offset");
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "halvera-probe: --clock-offset needs a value, ±[DAYSd]HH:MM:SS, such as -01:00:00 or "
                       "+400d00:00:00\n");
}

TEST(ProbeClockRefused, AfterTheEndOfOptionsItIsAPath) {
    const Ran ran = run(std::string(HALVERA_PROBE) + " -- --clock-offset");
    EXPECT_EQ(ran.status, 2);
    // A path that cannot be read also ends in status 2, so the status alone does not tell it from
    // a refused option. The report on standard output does, by naming the word as a file.
    EXPECT_NE(ran.out.find("--clock-offset: unreadable"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace halvera::tools::test
