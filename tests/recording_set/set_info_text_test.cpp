// File Info's lines for a set and for the recording on show.
#include <gtest/gtest.h>

#include "recording_set/set_info_text.h"
#include "tests/recording_set/set_recording_fixtures.h"

namespace halvera::test {
namespace {
using namespace halvera::recording_set;

// Builds sets from outlines alone, with no files on disk, and compares the File Info lines word
// for word. The timeline is made from the stored times, and the correction is passed separately
// when the lines are written. Expected texts therefore change with the correction while the
// timeline stays the same.
constexpr std::uint32_t kDay = 1'797'379'200;  // 2026-12-16 00:00:00

SetContents threeRecordings() {
    SetContents contents;
    // The recordings last ten minutes each and begin at 14:00, 14:10 and 14:50. The first two
    // touch without a gap, so the only gap runs from 14:20 to 14:50: half an hour recorded out of
    // one hour.
    contents.cameras.push_back({"ch01_",
                                {outlinedRecording("ch01_20261216140000.ifv", kDay + 14 * 3600, 600'000),
                                 outlinedRecording("ch01_20261216141000.ifv", kDay + 14 * 3600 + 600, 600'000),
                                 outlinedRecording("ch01_20261216145000.ifv", kDay + 14 * 3600 + 3000, 600'000)}});
    contents.cameras.push_back({"ch02_", {outlinedRecording("ch02_20261216140000.ifv", kDay, 1000)}});
    contents.leftOut.push_back({"/recordings/ch03_x.ifv", kNotARecording});
    return contents;
}

TEST(SetInfo, DescribesTheSetOnTheRecordersClock) {
    const SetContents contents = threeRecordings();
    const SetTimeline timeline(contents.cameras[0].recordings);
    EXPECT_EQ(setInfoLines(timeline, contents, 0),
              (std::vector<std::string>{
                  "Set: camera \"ch01_\", 3 recordings, 2 cameras in all",
                  "Set begins: 2026-12-16 14:00:00.0",
                  "Set ends: 2026-12-16 15:00:00.0 (last picture 2026-12-16 14:59:59.9)",
                  "Recorded: 0:30:00 of 1:00:00, 1 gap (0:30:00)",
                  "  gap 2026-12-16 14:20:00.0 to 2026-12-16 14:50:00.0 (0:30:00)",
                  "Left out: ch03_x.ifv (not a recording)",
              }));
}

TEST(SetInfo, SaysWhenTheClockIsCorrected) {
    const SetContents contents = threeRecordings();
    const SetTimeline timeline(contents.cameras[0].recordings);
    const std::vector<std::string> lines = setInfoLines(timeline, contents, -3'600'000);
    EXPECT_EQ(lines[1], "Set begins: 2026-12-16 13:00:00.0");
    // The correction line comes last, and only when there is a correction: the full list in the
    // test above, made with 0, has none.
    EXPECT_EQ(lines.back(), "Clock correction: -01:00:00 (applied to every time shown)");
}

TEST(SetInfo, ARecordingsFirstAndLastPictures) {
    // Stamps count from the segment's start of 100, not from zero. The first picture is 140 - 100
    // = 40 ms in, shown as .0; the last is 2060 - 100 = 1960 ms in, shown as 00:00:00.9. Without
    // the subtraction they would read .1 and 00:00:01.0.
    const SetRecording recording = outlinedRecording("a.ifv", kDay + 86399, 2000, 100, 140);
    EXPECT_EQ(recordingClockLines(recording, 0),
              (std::vector<std::string>{"First picture: 2026-12-16 23:59:59.0",
                                        "Last picture: 2026-12-17 00:00:00.9"}));
}

}  // namespace
}  // namespace halvera::test
