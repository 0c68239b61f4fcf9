// Gathering a set from a folder or from files: which files are taken, what
// is left out and named, how recordings fall into cameras and in which
// order, and that opening reads each file's outline once and nothing more.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "recording_set/recording_set.h"
#include "tests/support/scratch_dir.h"
#include "tools/recmaker/recording_maker.h"

namespace halvera::test {
namespace {
using namespace halvera::recording_set;

// Writes tiny recordings with chosen creation times into a scratch folder, passes the folder or
// single files to gatherSet, and checks the cameras, order and left-out files that come back. The
// expected order rests on the creation time in the header, so several names deliberately disagree
// with it. The last test also passes its own outline reader, which counts the calls and hands them
// on to the real one.
constexpr std::uint32_t kDay = 1'797'379'200;  // 2026-12-16 00:00:00

// A recording of `frames` pictures every 40 ms from `start`, created at `creationTime`.
void writeSmallRecording(const std::filesystem::path& path, std::uint32_t creationTime, std::uint32_t start = 0,
                         std::uint32_t frames = 3) {
    recmaker::Recording recording;
    recmaker::Segment segment;
    segment.startTime = start;
    // The segment ends one picture length after its last stamp: three frames from 0 have stamps 0,
    // 40 and 80 and an end of 120.
    segment.endTime = start + 40 * frames;
    for (std::uint32_t i = 0; i < frames; ++i)
        segment.video.push_back({std::vector<std::uint8_t>(20, static_cast<std::uint8_t>(i)), start + 40 * i, 5, {}});
    recording.creationTime = creationTime;
    recording.segments = {segment};
    recmaker::writeRecording(path, recording);
}

void writeText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Keeps the order of the camera's recordings, so comparing the result with a list checks the
// sorting as well as the membership.
std::vector<std::string> namesOf(const CameraRecordings& camera) {
    std::vector<std::string> names;
    for (const SetRecording& recording : camera.recordings) names.push_back(recording.path.filename().string());
    return names;
}

// Keyed by bare file name, so the order in which files were left out does not matter to a
// comparison. Two files of the same name in different folders would share one entry.
std::map<std::string, std::string> leftOutOf(const SetContents& contents) {
    std::map<std::string, std::string> left;
    for (const LeftOutFile& file : contents.leftOut) left[file.path.filename().string()] = file.reason;
    return left;
}

// A recorder's folder: two cameras, one written out of name order, a file
// that only looks like a recording, one without pictures, other files and
// a subfolder.
class RecorderFolder : public testing::Test {
protected:
    void SetUp() override {
        writeSmallRecording(dir.file("ch01_20261216140000.ifv"), kDay + 14 * 3600);
        // The extension's case differs here and in the ch02 file, so both are found only if it is
        // matched without regard to case.
        writeSmallRecording(dir.file("ch01_20261216150000.IFV"), kDay + 15 * 3600);
        // Named for 13:00 but created at 16:00: the header's time orders it.
        writeSmallRecording(dir.file("ch01_20261216130000.ifv"), kDay + 16 * 3600);
        writeSmallRecording(dir.file("ch02_20261216140000.Ifv"), kDay + 14 * 3600);
        writeText(dir.file("ch03_20261216140000.ifv"), "not a recording at all\n");
        recmaker::Recording silent;
        recmaker::Segment sound;
        sound.endTime = 1000;
        // One audio frame and no video makes a recording that can be outlined but has nothing to
        // show, so it is left out for a different reason than the text file above.
        sound.audio = {{std::vector<std::uint8_t>(168, 0), 0}};
        silent.segments = {sound};
        recmaker::writeRecording(dir.file("ch04_20261216140000.ifv"), silent);
        writeText(dir.file("notes.txt"), "14:00 van\n");
        std::filesystem::create_directory(dir.file("old.ifv"));
        // This recording is a year older than the others. If gathering went down into subfolders,
        // it would come first under ch01_ and raise the number of outlines read to seven.
        writeSmallRecording(dir.file("old.ifv") / "ch01_20251216140000.ifv", kDay - 365 * 86400);
    }
    ScratchDir dir;
};

TEST_F(RecorderFolder, GroupsCamerasAndOrdersByTheHeadersTime) {
    const SetContents contents = gatherSet({dir.path()});
    ASSERT_EQ(contents.cameras.size(), 2u);
    EXPECT_EQ(contents.cameras[0].camera, "ch01_");
    EXPECT_EQ(namesOf(contents.cameras[0]), (std::vector<std::string>{"ch01_20261216140000.ifv",
                                                                      "ch01_20261216150000.IFV",
                                                                      "ch01_20261216130000.ifv"}));
    EXPECT_EQ(contents.cameras[1].camera, "ch02_");
    EXPECT_EQ(contents.chosenCamera, 0u);
    // The whole map is compared, so notes.txt and the folder old.ifv must not be reported: a file
    // without the recording extension is passed over in silence.
    EXPECT_EQ(leftOutOf(contents), (std::map<std::string, std::string>{
                                       {"ch03_20261216140000.ifv", kNotARecording},
                                       {"ch04_20261216140000.ifv", kNoPictures}}));
    // Three files of ch01_ and one each of ch02_, ch03_ and ch04_ make six. The two that are left
    // out count too, since their outlines had to be tried before they could be refused.
    EXPECT_EQ(contents.outlinesRead, 6u);
}

// The ch02_ file is given first although ch01_ sorts before it. The check goes through
// chosenCamera, so it holds wherever ch02_ stands in the list.
TEST_F(RecorderFolder, TheFirstFileNamedChoosesTheCamera) {
    const SetContents contents =
        gatherSet({dir.file("ch02_20261216140000.Ifv"), dir.file("ch01_20261216140000.ifv")});
    ASSERT_EQ(contents.cameras.size(), 2u);
    EXPECT_EQ(contents.cameras[contents.chosenCamera].camera, "ch02_");
}

TEST(GatherSet, FilesAndFoldersTogether) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("day"));
    writeSmallRecording(dir.file("day") / "cam_20261216100000.ifv", kDay + 10 * 3600);
    writeSmallRecording(dir.file("cam_20261216090000.ifv"), kDay + 9 * 3600);
    // The folder is given first but holds the later recording. Both files belong to cam_, so the
    // result must be one camera sorted across the two sources, with 09:00 before 10:00.
    const SetContents contents = gatherSet({dir.file("day"), dir.file("cam_20261216090000.ifv")});
    ASSERT_EQ(contents.cameras.size(), 1u);
    EXPECT_EQ(namesOf(contents.cameras[0]),
              (std::vector<std::string>{"cam_20261216090000.ifv", "cam_20261216100000.ifv"}));
}

TEST(GatherSet, AMissingFileIsLeftOut) {
    ScratchDir dir;
    const SetContents contents = gatherSet({dir.file("gone.ifv")});
    EXPECT_TRUE(contents.cameras.empty());
    ASSERT_EQ(contents.leftOut.size(), 1u);
    // A path that does not exist gets the same reason as a file whose content is not a recording,
    // and gathering goes on without an exception.
    EXPECT_EQ(contents.leftOut[0].reason, kNotARecording);
}

// Hundreds of recordings open by their outlines alone, each read once.
TEST(GatherSet, HundredsOfRecordingsAreOutlinedOnce) {
    ScratchDir dir;
    // The names run from 100000300 down to 100000001 while the creation times rise by a minute.
    // All have nine digits after ch01_, so they fall into one camera, and sorting by name would
    // give exactly the reverse order.
    constexpr std::uint32_t kCount = 300;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // Names in reverse of time order.
        writeSmallRecording(dir.file("ch01_" + std::to_string(100000000 + kCount - i) + ".ifv"), kDay + i * 60);
    }
    std::map<std::string, int> reads;
    // The reader counts by path before it forwards the call, so a repeated read of the same file
    // shows up even if the gathered result is right.
    const SetContents contents = gatherSet({dir.path()}, [&](const std::string& path) {
        ++reads[path];
        return custommp4::readRecordingOutline(path);
    });
    ASSERT_EQ(contents.cameras.size(), 1u);
    const auto& recordings = contents.cameras[0].recordings;
    ASSERT_EQ(recordings.size(), kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(recordings[i].outline.creationTime, kDay + i * 60);
    // The number of distinct paths shows that no recording was skipped, and the loop below shows
    // that none was read twice.
    EXPECT_EQ(reads.size(), kCount);
    for (const auto& [path, count] : reads) EXPECT_EQ(count, 1) << path;
}

}  // namespace
}  // namespace halvera::test
