// The tools on a day of recordings: exports of a range of the day given as
// times of day, across recordings and the gaps between them, checked with
// ffprobe, and the probe of a folder as a set, in text and JSON.
#include <cmath>
#include <fstream>

#include "tests/tools/tools_fixtures.h"

namespace halvera::tools::test {
namespace {

namespace fs = std::filesystem;

// 2026-12-16 12:00:00 on the recorder's clock.
constexpr std::int64_t kNoon = 1797422400;

// A recorder's folder: camera ch01_ recorded 12:00:00 to 12:00:06 and
// 12:01:00 to 12:01:06 (copies of the 6 s tone recording, key frames every
// 2 s), camera ch02_ 12:00:00 to 12:00:06, and a file that is no recording.
class DayFolder {
public:
    // The members are built before this body runs, so dir_ already stands when the folder is made
    // inside it. The folder has to come first, since the copies and the text file are all written
    // into it. kNoon + 60 dates the second ch01_ copy 12:01:00; as each copy lasts 6 s, a gap of
    // 54 s lies between the two.
    DayFolder() {
        fs::create_directory(folder());
        copy("ch01_20261216120000.ifv", kNoon);
        copy("ch01_20261216120100.ifv", kNoon + 60);
        copy("ch02_20261216120000.ifv", kNoon);
        // The unnamed stream closes at the end of the statement, so the text is on disk before a
        // tool reads the folder. The ending is the recordings' own, so the ending alone does not
        // tell this file apart.
        std::ofstream(folder() / "notes.ifv") << "not a recording\n";
    }
    fs::path folder() const { return dir_.file("day"); }
    fs::path file(const std::string& name) const { return folder() / name; }
    // Outputs lie beside the folder and not in it, so a clip or a JSON file never becomes one more
    // file of the set under test.
    fs::path output(const std::string& name) const { return dir_.file(name); }

private:
    // Adds a failure without stopping: a fatal assertion would leave only this function, not the
    // constructor that calls it. The test then goes on with a recording missing, and this failure
    // explains the later ones.
    void copy(const std::string& name, std::int64_t creationTime) const {
        const Ran ran = run(std::string(HALVERA_RECMAKER) + " -o " + quote(file(name).string()) + " --copy-of " +
                            quote(kToneRecording) + " --creation-time " + std::to_string(creationTime));
        if (ran.status != 0) ADD_FAILURE() << ran.err;
    }
    ScratchDir dir_;
};

// With csv=p=0 ffprobe prints the bare value and a line end, without the section's name. The exit
// status is dropped; a run that fails before printing shows as empty text, which callers have to
// expect.
std::string ffprobe(const fs::path& file, const std::string& entries) {
    return run("ffprobe -v error -show_entries " + entries + " -of csv=p=0 " + quote(file.string())).out;
}

struct RangeCase {
    std::string name;
    bool wholeFolder;  // else the two ch01_ recordings named as files
    // Put into the shell command as it stands, so a value with a blank in it, such as a date and
    // time, carries its own single quotes.
    std::string options;
    // Counted from the key frame the clip really starts at. For --from 12:00:03 --to 12:01:03 that
    // is 12:00:02, so 4 s of the first recording and 3 s of the second make 7.
    double seconds;  // the output's duration
    // On the corrected clock. With +01:00:00, --from 13:00:03 means 12:00:03 as recorded; the key
    // frame before it, at 12:00:02, is dated 13:00:02.
    std::string creationTime;
    std::string says;  // on standard error
};

class DayRange : public testing::TestWithParam<RangeCase> {};

TEST_P(DayRange, ExportsTheRecordedPartsAndDatesTheFirstPicture) {
    const RangeCase& c = GetParam();
    DayFolder day;
    // The later recording is named first, yet the case that uses these names expects a clip of 7 s
    // dated 12:00:00. The order must therefore come from the recordings' times and not from the
    // command line.
    const std::string inputs =
        c.wholeFolder ? quote(day.folder().string())
                      : quote(day.file("ch01_20261216120100.ifv").string()) + " " +
                            quote(day.file("ch01_20261216120000.ifv").string());
    const fs::path output = day.output("clip.mp4");
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + inputs + " " + quote(output.string()) + " " + c.options);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    const std::string duration = ffprobe(output, "format=duration");
    // std::stod throws on empty text, so this has to stop the test before the conversion.
    ASSERT_FALSE(duration.empty());
    // Leaves room for ends that fall on whole frames. A gap left open would put the duration 54 s
    // out.
    EXPECT_NEAR(std::stod(duration), c.seconds, 0.15) << duration;
    EXPECT_EQ(ffprobe(output, "format_tags=creation_time"), c.creationTime + "\n");
}

// The first picture is the last key frame at or before --from (every 2 s);
// the 54 s between the recordings is closed to one frame's time.
INSTANTIATE_TEST_SUITE_P(
    Ranges, DayRange,
    testing::Values(
        RangeCase{"date_and_time_across_the_gap", true, "--from '2026-12-16 12:00:03' --to '2026-12-16 12:01:03'",
                  4 + 3, "2026-12-16T12:00:02.000000Z", "day: camera ch01_, 2 recordings (also in it: ch02_)"},
        RangeCase{"time_of_day_on_the_first_day", true, "--from 12:00:05 --to 12:01:02", 2 + 2,
                  "2026-12-16T12:00:04.000000Z", "notes.ifv left out: not a recording"},
        RangeCase{"from_a_gap_to_the_end", true, "--from 12:00:30", 6, "2026-12-16T12:01:00.000000Z", ""},
        RangeCase{"named_files_from_the_start", false, "--to 12:01:01", 6 + 1, "2026-12-16T12:00:00.000000Z", ""},
        RangeCase{"clock_correction", true, "--clock-offset +01:00:00 --from 13:00:03 --to 13:01:03", 4 + 3,
                  "2026-12-16T13:00:02.000000Z", ""},
        RangeCase{"across_midnight_by_the_correction", true,
                  "--clock-offset +0d12:00:00 --from '2026-12-17 00:00:01' --to '2026-12-17 00:00:05'", 5,
                  "2026-12-17T00:00:00.000000Z", ""}),
    CaseName());

struct RefusalCase {
    std::string name;
    std::string inputs;  // file names in the day's folder; empty for the folder
    std::string options;
    std::string says;
};

class DayRangeRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(DayRangeRefused, SaysWhyWithStatus2AndWritesNothing) {
    const RefusalCase& c = GetParam();
    DayFolder day;
    // With no names the folder is the only input, and the loop below does not run.
    std::string inputs = c.inputs.empty() ? quote(day.folder().string()) : std::string();
    // Splits the names at single blanks and quotes each as an argument of its own. For two names
    // of 23 characters, find gives 23 and the next name starts at 24; there find gives npos, which
    // std::min brings down to the size, 47, and at = 48 ends the loop.
    for (std::size_t at = 0; at < c.inputs.size();) {
        const std::size_t end = std::min(c.inputs.find(' ', at), c.inputs.size());
        inputs += " " + quote(day.file(c.inputs.substr(at, end - at)).string());
        at = end + 1;
    }
    const fs::path output = day.output("clip.mp4");
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + inputs + " " + quote(output.string()) + " " + c.options);
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    // A refused range must not leave even an empty or partial clip behind.
    EXPECT_FALSE(fs::exists(output));
}

// A time without a date is taken on the recordings' first day, so 12:05:00 comes back in the
// message as 2026-12-16 12:05:00. The range 12:00:20 to 12:00:40 lies wholly between 12:00:06 and
// 12:01:00 and is refused, while --from 12:00:30 alone is accepted above because a recording
// follows.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DayRangeRefused,
    testing::Values(
        RefusalCase{"after_the_end", "", "--from 12:05:00",
                    "--from 2026-12-16 12:05:00 lies after the recordings' end (the recordings run from "
                    "2026-12-16 12:00:00 to 2026-12-16 12:01:06)"},
        RefusalCase{"before_the_start", "", "--to '2026-12-16 11:59:00'",
                    "--to 2026-12-16 11:59:00 lies before the recordings' start"},
        RefusalCase{"another_day", "", "--from '2026-12-15 12:00:00' --to '2026-12-15 13:00:00'",
                    "lies before the recordings' start"},
        RefusalCase{"wholly_in_a_gap", "", "--from 12:00:20 --to 12:00:40",
                    "nothing was recorded between 2026-12-16 12:00:20 and 2026-12-16 12:00:40"},
        RefusalCase{"to_before_from", "", "--from 12:01:03 --to 12:00:03", "--to must lie after --from"},
        RefusalCase{"no_such_date", "", "--from '2026-02-30 12:00:00'", "--from needs a number of seconds or a time of day"},
        RefusalCase{"seconds_and_a_time", "", "--from 1 --to 12:00:03", "both seconds or both times of day"},
        RefusalCase{"seconds_on_a_join", "ch01_20261216120000.ifv ch01_20261216120100.ifv", "--from 1",
                    "in seconds cut one recording, not a join"}),
    CaseName());

TEST(DayProbe, DescribesTheFolderAsASetInText) {
    DayFolder day;
    const Ran ran = run(std::string(HALVERA_PROBE) + " " + quote(day.folder().string()));
    // The file that is no recording makes the status 2, as an unreadable recording does.
    EXPECT_EQ(ran.status, 2) << ran.err;
    const std::string head = day.folder().string() + ": set of camera ch01_, 2 recordings (also in it: ch02_)\n";
    // Each piece is looked for by itself, so a failure names the one that is missing; their order
    // is not checked. Tenths are cut, not rounded: the last picture at 12:01:05.960 reads 05.9.
    // Two recordings of 6 s make the 0:00:12, and 12:00:00 to 12:01:06 the 0:01:06.
    for (const std::string& line :
         {head, std::string("  first picture  2026-12-16 12:00:00.0\n"),
          std::string("  last picture   2026-12-16 12:01:05.9\n"),
          std::string("  recorded       0:00:12 of 0:01:06, 1 gap\n"),
          std::string("    ch01_20261216120000.ifv  2026-12-16 12:00:00.0 to 2026-12-16 12:00:05.9  sound\n"),
          std::string("    ch01_20261216120100.ifv  2026-12-16 12:01:00.0 to 2026-12-16 12:01:05.9  sound\n"),
          std::string("  gaps between recordings\n    2026-12-16 12:00:06.0 to 2026-12-16 12:01:00.0 (0:00:54)\n"),
          std::string("  left out: notes.ifv (not a recording): unreadable: it is not a recording")})
        EXPECT_NE(ran.out.find(line), std::string::npos) << line << "\nin\n" << ran.out;
    // The other camera is named in the heading only; its file must not be listed among the set's
    // recordings.
    EXPECT_EQ(ran.out.find("ch02_20261216120000.ifv"), std::string::npos) << ran.out;
}

TEST(DayProbe, DescribesTheFolderAsASetInJson) {
    DayFolder day;
    const fs::path json = day.output("probe.json");
    const Ran probed = run(std::string(HALVERA_PROBE) + " --json " + quote(day.folder().string()));
    ASSERT_FALSE(probed.out.empty()) << probed.err;
    std::ofstream(json) << probed.out;
    // The filter yields a single boolean, and -e turns it into jq's exit status: 0 for true, 1 for
    // false. The gap is held between 53000 and 55000 ms, so whether it is counted from the last
    // picture's start or its end makes no difference.
    const Ran checked = run(
        "jq -e '.sets | length == 1 and (.[0] | .camera == \"ch01_\" and .other_cameras == [\"ch02_\"] and "
        ".exit_status == 2 and .first_picture_utc == \"2026-12-16T12:00:00.000Z\" and "
        ".last_picture_utc == \"2026-12-16T12:01:05.960Z\" and "
        "([.recordings[] | [.status, .first_picture_utc, .played, (.problems | length)]] == "
        "[[\"sound\", \"2026-12-16T12:00:00.000Z\", true, 0], [\"sound\", \"2026-12-16T12:01:00.000Z\", true, 0]]) and "
        "(.gaps | length == 1 and .[0].to_utc == \"2026-12-16T12:01:00.000Z\" and .[0].length_ms > 53000 and "
        ".[0].length_ms < 55000) and (.left_out | length == 1 and .[0].reason == \"not a recording\" and "
        ".[0].status == \"unreadable\"))' " +
        quote(json.string()));
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // The set's recordings and the file left out are probed in full too.
    const Ran statuses = run("jq -r '.recordings[].status' " + quote(json.string()));
    // Three entries, not four: the recording of ch02_ is not probed when the folder is taken as
    // the set of ch01_.
    EXPECT_EQ(statuses.out, "sound\nsound\nunreadable\n");
}

TEST(DayProbe, JsonOfRecordingsAloneHasNoSets) {
    // The status of a pipe is that of its last command, jq here, so the test goes by the printed
    // text.
    const Ran ran = run(std::string(HALVERA_PROBE) + " --json " + quote(kToneRecording) + " | jq -c '.sets'");
    EXPECT_EQ(ran.out, "[]\n");
}

}  // namespace
}  // namespace halvera::tools::test
