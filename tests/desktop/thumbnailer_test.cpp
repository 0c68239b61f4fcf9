// The thumbnailer on recordings: a PNG of the requested size showing the
// first key frame as ffmpeg decodes it; damaged files end with a non-zero
// exit status, no picture and no crash.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sys/stat.h>

#include "tests/desktop/program_run.h"
#include "tests/support/named_cases.h"
#include "tests/support/scratch_dir.h"
#include "tools/recmaker/recording_plan.h"
#include "tools/thumbnailer/thumbnail_image.h"

namespace halvera::test {
namespace {

namespace fs = std::filesystem;
using halvera::test::PrintTo;  // beside the cases, where GoogleTest looks for it
using Bytes = std::vector<std::uint8_t>;

const fs::path kFixtures = HALVERA_DESKTOP_FIXTURES;

// Exit statuses the program must give besides 0: the input yields no picture, the arguments are
// wrong, the output cannot be written, the -t limit ran out.
constexpr int kNoPicture = 1;
constexpr int kUsageError = 2;
constexpr int kCannotWrite = 3;
constexpr int kTimedOut = 4;

// A file that cannot be opened gives an empty vector and no error, so a missing fixture shows only
// in the checks that follow.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the bytes are in the file before the thumbnailer is started on
// it.
void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ProgramRun thumbnail(const fs::path& input, const fs::path& output, int side) {
    return runProgram({HALVERA_THUMBNAILER, "-s", std::to_string(side), input.string(), output.string()});
}

using UnitsChange = std::function<void(std::vector<recmaker::AccessUnit>&)>;
using RecordingChange = std::function<void(recmaker::Recording&)>;

// The fixture's access units, changed, laid out in segments of 50 frames,
// and the recording changed again before it is written.
void writeRecording(const fs::path& path, const UnitsChange& changeUnits, const RecordingChange& changeRecording = {}) {
    std::vector<recmaker::AccessUnit> units = recmaker::splitAccessUnits(readBytes(kFixtures / "pattern.264"));
    if (changeUnits) changeUnits(units);
    recmaker::RecordingPlan plan;
    plan.framesPerSegment = 50;
    recmaker::Recording recording = recmaker::planRecording(plan, units, {});
    // This change comes after planning, so segments and times are not worked out again and the
    // file can contradict its own stream.
    if (changeRecording) changeRecording(recording);
    recmaker::writeRecording(path, recording);
}

// Mean absolute difference per channel between a picture and a reference
// frame, both first brought to one small size so that the scaling method
// and the exact edges of the test pattern's bars count little.
double meanDifference(const QImage& picture, const QImage& reference) {
    // 22 x 18 is 352 x 288 divided by 16, the fixture's own shape. Both images get exactly this
    // size whatever theirs was, so one pair of loops covers both.
    const QSize common(22, 18);
    const auto shrunk = [&](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB888)
            .scaled(common, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage left = shrunk(picture);
    const QImage right = shrunk(reference);
    double sum = 0;
    for (int y = 0; y < common.height(); ++y) {
        // Rows are fetched one at a time because QImage pads each scan line to a multiple of four
        // bytes; 22 pixels of three bytes make 66, which leaves padding that must not be compared.
        const uchar* l = left.constScanLine(y);
        const uchar* r = right.constScanLine(y);
        for (int x = 0; x < common.width() * 3; ++x) sum += std::abs(int(l[x]) - int(r[x]));
    }
    return sum / (common.width() * common.height() * 3);
}

// The picture matches the reference frame closely and the other key frame
// of the fixture clearly less.
void expectShows(const QImage& picture, const char* reference, const char* other) {
    const QImage expected(QString::fromStdString((kFixtures / reference).string()));
    const QImage unexpected(QString::fromStdString((kFixtures / other).string()));
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(unexpected.isNull());
    const double toExpected = meanDifference(picture, expected);
    const double toOther = meanDifference(picture, unexpected);
    EXPECT_LT(toExpected, 4.0) << "against " << reference;
    // The bound grows with the first difference: 1.0 from the expected frame asks for more than
    // 6.0 from the other, 3.0 for more than 10.0. A picture about equally far from both therefore
    // fails.
    EXPECT_GT(toOther, 2.0 * toExpected + 4.0) << "against " << other << " (" << reference << ": " << toExpected << ")";
}

struct SizeCase {
    int side;
    QSize expected;
};

void PrintTo(const SizeCase& size, std::ostream* out) { *out << "-s " << size.side; }

class ThumbnailSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ThumbnailSize, IsTheFirstKeyFrameScaledToFit) {
    ScratchDir dir;
    const ProgramRun run = thumbnail(kFixtures / "pattern.ifv", dir.file("out.png"), GetParam().side);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(dir.file("out.png").string()), "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), GetParam().expected);
    expectShows(picture, "frame0.png", "frame50.png");
}

// The fixture is 352 x 288, so side 128 gives 288 x 128 / 352 = 104.7, rounded to 105, and side
// 256 gives 209.45, rounded to 209. Side 1024 gives the picture at its own size, since it is not
// enlarged.
INSTANTIATE_TEST_SUITE_P(Sides, ThumbnailSize,
                         testing::Values(SizeCase{128, {128, 105}}, SizeCase{256, {256, 209}},
                                         SizeCase{48, {48, 39}}, SizeCase{352, {352, 288}},
                                         SizeCase{1024, {352, 288}}),
                         [](const testing::TestParamInfo<SizeCase>& param) {
                             return "side_" + std::to_string(param.param.side);
                         });

struct CameraSizeCase {
    const char* name;
    const char* recording;
    const char* firstFrame;  // ffmpeg's decode of the recording's first frame
    QSize expected;          // at -s 256
};

class CameraSize : public testing::TestWithParam<CameraSizeCase> {};

// Sizes whose height is no whole number of macroblocks (360 and 1080 lines)
// as well as one that is (2160).
TEST_P(CameraSize, GivesTheFirstKeyFrame) {
    ScratchDir dir;
    const ProgramRun run = thumbnail(kFixtures / GetParam().recording, dir.file("out.png"), 256);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(dir.file("out.png").string()), "PNG");
    // H.264 codes whole macroblocks of 16 lines, so 1080 lines are coded as 1088 and cropped. At a
    // width of 1920 the uncropped picture would come out as 256 x 145 and fail here.
    EXPECT_EQ(picture.size(), GetParam().expected);
    const QImage expected(QString::fromStdString((kFixtures / GetParam().firstFrame).string()));
    ASSERT_FALSE(expected.isNull());
    EXPECT_LT(meanDifference(picture, expected), 4.0);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraSize,
                         testing::Values(CameraSizeCase{"lines_360", "r360.ifv", "r360-frame0.png", {256, 144}},
                                         CameraSizeCase{"lines_1080", "r1080.ifv", "r1080-frame0.png", {256, 144}},
                                         CameraSizeCase{"lines_2160", "r2160.ifv", "r2160-frame0.png", {256, 144}}),
                         CaseName{});

TEST(FittedSize, KeepsTheShapeAndNeverEnlarges) {
    using thumbnailer::fittedSize;
    EXPECT_EQ(fittedSize({704, 576}, 256), QSize(256, 209));
    EXPECT_EQ(fittedSize({576, 704}, 256), QSize(209, 256));
    // 128 x 2 / 4000 is 0.064, which would round to no height at all; a side is kept at one pixel
    // or more.
    EXPECT_EQ(fittedSize({4000, 2}, 128), QSize(128, 1));
    EXPECT_EQ(fittedSize({100, 80}, 128), QSize(100, 80));
    // An empty picture or a limit of 0 gives QSize(), the invalid size of -1 x -1.
    EXPECT_EQ(fittedSize({0, 80}, 128), QSize());
    EXPECT_EQ(fittedSize({100, 80}, 0), QSize());
}

TEST(Thumbnailer, ARecordingThatStartsBetweenKeyFramesShowsItsFirstKeyFrame) {
    ScratchDir dir;
    writeRecording(dir.file("late.ifv"), [](std::vector<recmaker::AccessUnit>& units) {
        // Without its first 10 units the recording opens between key frames; the old unit 50 is
        // now unit 40 and the first key frame, so frame50.png is the picture expected below.
        units.erase(units.begin(), units.begin() + 10);
    });
    const ProgramRun run = thumbnail(dir.file("late.ifv"), dir.file("out.png"), 128);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(dir.file("out.png").string()), "PNG");
    EXPECT_EQ(picture.size(), QSize(128, 105));
    expectShows(picture, "frame50.png", "frame0.png");
}

// The cut recording is used for both runs because its first units give the decoder something to
// complain about: the quiet run must hide that from both streams, and --verbose must let it
// through to standard error.
TEST(Thumbnailer, KeepsTheDecodersNotesOffTheTerminalUnlessAskedFor) {
    ScratchDir dir;
    writeRecording(dir.file("late.ifv"), [](std::vector<recmaker::AccessUnit>& units) {
        units.erase(units.begin(), units.begin() + 10);
    });
    const ProgramRun quiet = thumbnail(dir.file("late.ifv"), dir.file("out.png"), 128);
    ASSERT_TRUE(quiet.exited);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
    const ProgramRun verbose = runProgram({HALVERA_THUMBNAILER, "--verbose", "-s", "128", dir.file("late.ifv").string(),
                                           dir.file("verbose.png").string()});
    ASSERT_TRUE(verbose.exited);
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.err, "") << "the decoder's notes on the units before the first key frame";
}

struct NoRecordingCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
};

class NoRecording : public testing::TestWithParam<NoRecordingCase> {};

TEST_P(NoRecording, IsSaidInPlainWords) {
    ScratchDir dir;
    const fs::path input = dir.file("input.ifv");
    GetParam().make(input);
    const ProgramRun run = thumbnail(input, dir.file("out.png"), 128);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, kNoPicture);
    // The whole of standard error is compared, so a single extra line from a library or the
    // decoder fails the case.
    EXPECT_EQ(run.err, "halvera-thumbnailer: " + input.string() + ": " + GetParam().says + "\n");
    EXPECT_EQ(run.out, "") << "the container library's lines stay off standard output";
}

const NoRecordingCase kNoRecordings[] = {
    {"missing", [](const fs::path&) {}, "there is no such file (No such file or directory)"},
    {"folder", [](const fs::path& path) { fs::create_directory(path); }, "it is a folder, not a recording"},
    {"empty", [](const fs::path& path) { writeBytes(path, {}); }, "it is empty (0 bytes), not a recording"},
    {"other_bytes", [](const fs::path& path) { writeBytes(path, Bytes(1000, 0x5a)); },
     "it is not a recording: it does not begin with a recording's header"},
    {"header_only",
     [](const fs::path& path) {
         // The first 200 bytes are the file's header, so the file is recognised as a recording but
         // ends where its first segment would begin.
         const Bytes whole = readBytes(kFixtures / "pattern.ifv");
         writeBytes(path, Bytes(whole.begin(), whole.begin() + 200));
     },
     "it is a damaged recording: its first segment cannot be read"},
};

INSTANTIATE_TEST_SUITE_P(Files, NoRecording, testing::ValuesIn(kNoRecordings), CaseName{});

TEST(Thumbnailer, AKeyFrameLongerThan4MiBIsShown) {
    ScratchDir dir;
    // 5u << 20 adds 5,242,880 bytes, which takes the first key frame past 4 MiB whatever its own
    // length, while the picture in it stays the same.
    writeRecording(dir.file("long.ifv"), [](std::vector<recmaker::AccessUnit>& units) {
        // Zero bytes after the last unit of a frame are the stream's own padding.
        units.front().bytes.resize(units.front().bytes.size() + (5u << 20), 0);
    });
    const ProgramRun run = thumbnail(dir.file("long.ifv"), dir.file("out.png"), 128);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(dir.file("out.png").string()), "PNG");
    EXPECT_EQ(picture.size(), QSize(128, 105));
    expectShows(picture, "frame0.png", "frame50.png");
}

struct HeaderSizeCase {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
};

class HeaderSize : public testing::TestWithParam<HeaderSizeCase> {};

TEST_P(HeaderSize, ThatDisagreesWithTheStreamGivesTheStreamsPicture) {
    ScratchDir dir;
    writeRecording(dir.file("sized.ifv"), {}, [](recmaker::Recording& recording) {
        recording.width = GetParam().width;
        recording.height = GetParam().height;
    });
    const ProgramRun run = thumbnail(dir.file("sized.ifv"), dir.file("out.png"), 128);
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(dir.file("out.png").string()), "PNG");
    // The size has to follow the stream's 352 x 288. Taken from the header, 1920 x 1080 would give
    // 128 x 72 and 4000 x 3000 would give 128 x 96; 176 x 144 has the stream's shape, so there the
    // comparison with the reference frame has to tell.
    EXPECT_EQ(picture.size(), QSize(128, 105));
    expectShows(picture, "frame0.png", "frame50.png");
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderSize,
                         testing::Values(HeaderSizeCase{"zero", 0, 0}, HeaderSizeCase{"too_large", 4000, 3000},
                                         HeaderSizeCase{"larger_than_the_stream", 1920, 1080},
                                         HeaderSizeCase{"beyond_any_decoder", 65535, 65535},
                                         HeaderSizeCase{"too_small", 176, 144}),
                         [](const testing::TestParamInfo<HeaderSizeCase>& param) { return std::string(param.param.name); });

// Damaged or foreign files, each written into the scratch folder.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> write;
};

// The payloads keep their lengths, so the index tables still fit the file and only the coded
// pictures are gone.
void zeroVideoPayloads(recmaker::Recording& recording) {
    for (recmaker::Segment& segment : recording.segments)
        for (recmaker::VideoFrame& frame : segment.video) std::fill(frame.payload.begin(), frame.payload.end(), 0);
}

const DamageCase kDamaged[] = {
    {"missing", [](const fs::path&) {}},
    {"empty", [](const fs::path& path) { writeBytes(path, {}); }},
    {"random_bytes",
     [](const fs::path& path) {
         std::mt19937 random(14);
         Bytes bytes(100'000);
         for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
         writeBytes(path, bytes);
     }},
    {"header_only",
     [](const fs::path& path) {
         const Bytes whole = readBytes(kFixtures / "pattern.ifv");
         writeBytes(path, Bytes(whole.begin(), whole.begin() + 200));
     }},
    {"cut_inside_the_first_index_table",
     [](const fs::path& path) {
         const Bytes whole = readBytes(kFixtures / "pattern.ifv");
         // The cut at 200 + 48 + 10 x 28 = 528 bytes makes the table break off after ten of its
         // 28-byte records, in the middle of what the reader has to load.
         writeBytes(path, Bytes(whole.begin(), whole.begin() + 200 + 48 + 10 * 28));
     }},
    {"no_video",
     [](const fs::path& path) {
         recmaker::RecordingPlan plan;
         recmaker::writeRecording(path, recmaker::planRecording(plan, {}, std::vector<Bytes>(50, Bytes(168, 0x11))));
     }},
    {"video_payloads_zeroed", [](const fs::path& path) { writeRecording(path, {}, zeroVideoPayloads); }},
    {"no_key_frames",
     [](const fs::path& path) {
         writeRecording(path, [](std::vector<recmaker::AccessUnit>& units) {
             // The units left depend on key frames no longer in the file, so the program must end
             // without a picture rather than write what a decoder makes of them.
             std::erase_if(units, [](const recmaker::AccessUnit& unit) { return unit.idr; });
         });
     }},
    {"payloads_beyond_the_end",
     [](const fs::path& path) {
         writeRecording(path, {}, [](recmaker::Recording& recording) {
             // 0x7ff00000 is 2,146,435,072, one MiB below 2 GiB: far beyond these small files, yet
             // still positive in a signed 32-bit number, so the case is about the end of the file
             // and not about a change of sign.
             for (recmaker::Segment& segment : recording.segments)
                 for (recmaker::VideoFrame& frame : segment.video) frame.storedPosition = 0x7ff0'0000u;
         });
     }},
};

void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

class DamagedFile : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, GivesNoPictureAndANonZeroExit) {
    ScratchDir dir;
    GetParam().write(dir.file("input.ifv"));
    const ProgramRun run = thumbnail(dir.file("input.ifv"), dir.file("out.png"), 128);
    // status holds a signal number when a signal ended the program, and SIGHUP is 1 like
    // kNoPicture, so the way it ended is checked first.
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ": " << run.err;
    EXPECT_EQ(run.status, kNoPicture) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("out.png")));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamageCase>& param) { return std::string(param.param.name); });

TEST(Thumbnailer, BytesChangedAnywhereGiveAPictureOrANonZeroExitNeverACrash) {
    ScratchDir dir;
    const Bytes whole = readBytes(kFixtures / "pattern.ifv");
    // The fixed seed repeats the same damage on each run with the same standard library, so a
    // failing trial can be found again by its number.
    std::mt19937 random(20261216);
    // Half of the damage lands in the header and the first index tables.
    std::uniform_int_distribution<std::size_t> nearStart(0, 200 + 48 + 50 * 28 + 64);
    // Both distributions include their upper bound, hence the - 1. The first ends at 200 + 48 +
    // 1400 + 64 = 1712, so the fixture has to be longer than that.
    std::uniform_int_distribution<std::size_t> anywhere(0, whole.size() - 1);
    int pictures = 0;
    for (int trial = 0; trial < 24; ++trial) {
        Bytes damaged = whole;
        // A trial makes 1 to 6 changes, and the even ones, counted from 0, land near the start:
        // trial 0 makes one there, trial 5 three there and three anywhere.
        for (int change = 0; change < 1 + trial % 6; ++change)
            damaged[change % 2 == 0 ? nearStart(random) : anywhere(random)] = static_cast<std::uint8_t>(random());
        writeBytes(dir.file("damaged.ifv"), damaged);
        // Without this, a picture from an earlier trial would pass for the result of this one.
        fs::remove(dir.file("out.png"));
        const ProgramRun run = thumbnail(dir.file("damaged.ifv"), dir.file("out.png"), 128);
        ASSERT_TRUE(run.exited) << "trial " << trial << " ended by signal " << run.status << ": " << run.err;
        // Of the failures only kNoPicture is accepted: kTimedOut would mean that damage can make
        // the program hang.
        ASSERT_TRUE(run.status == 0 || run.status == kNoPicture) << "trial " << trial << ": " << run.err;
        if (run.status == 0) {
            const QImage picture(QString::fromStdString(dir.file("out.png").string()), "PNG");
            EXPECT_FALSE(picture.isNull()) << "trial " << trial;
            EXPECT_LE(std::max(picture.width(), picture.height()), 128) << "trial " << trial;
            ++pictures;
        } else {
            EXPECT_FALSE(fs::exists(dir.file("out.png"))) << "trial " << trial;
        }
    }
    std::printf("%d of 24 damaged recordings still gave a picture\n", pictures);
}

TEST(Thumbnailer, BadArgumentsAreAUsageError) {
    const std::string input = (kFixtures / "pattern.ifv").string();
    // Among the mistakes are a missing input or output, a side of 0, too large or with a trailing
    // letter, an unknown option, an argument too many and a time limit of 0. In the last line -t
    // takes the input path as its value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-s", "128", input},
        {input, "/tmp/halvera-never-written.png"},
        {"-s", "0", input, "/tmp/halvera-never-written.png"},
        {"-s", "4097", input, "/tmp/halvera-never-written.png"},
        {"-s", "12x", input, "/tmp/halvera-never-written.png"},
        {"-s"},
        {"--size", "128", input, "/tmp/halvera-never-written.png"},
        {"-s", "128", input, "/tmp/halvera-never-written.png", "extra"},
        {"-s", "128", "-t", "0", input, "/tmp/halvera-never-written.png"},
        {"-s", "128", "-t", input, "/tmp/halvera-never-written.png"},
    };
    for (const auto& arguments : cases) {
        std::vector<std::string> line = {HALVERA_THUMBNAILER};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const ProgramRun run = runProgram(line);
        std::string shown;
        for (const std::string& argument : arguments) shown += argument + " ";
        EXPECT_TRUE(run.exited) << shown;
        EXPECT_EQ(run.status, kUsageError) << shown;
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << shown;
    }
    // The fixed path is shared by the cases above, so one look after the loop shows that none of
    // them left a picture. A file put there by anything else would fail the test too.
    EXPECT_FALSE(fs::exists("/tmp/halvera-never-written.png"));
}

TEST(Thumbnailer, AnInputThatNeverAnswersEndsAtTheTimeLimit) {
    ScratchDir dir;
    // Opening a pipe without a writer waits for ever.
    ASSERT_EQ(mkfifo(dir.file("pipe.ifv").c_str(), 0600), 0);
    // The limit of one second has to come from the program: runProgram waits without one, so if -t
    // had no effect this test would hang instead of failing.
    const ProgramRun run = runProgram(
        {HALVERA_THUMBNAILER, "-s", "128", "-t", "1", dir.file("pipe.ifv").string(), dir.file("out.png").string()});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, kTimedOut);
    EXPECT_FALSE(fs::exists(dir.file("out.png")));
}

TEST(Thumbnailer, AnOutputThatCannotBeWrittenIsReported) {
    ScratchDir dir;
    const ProgramRun run = thumbnail(kFixtures / "pattern.ifv", dir.file("no-such-folder") / "out.png", 128);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, kCannotWrite);
}

TEST(Thumbnailer, AFullDeviceIsAFailedWrite) {
    // Every write to /dev/full fails with ENOSPC, as on a full disk.
    const ProgramRun run = thumbnail(kFixtures / "pattern.ifv", "/dev/full", 128);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, kCannotWrite);
    // /dev/full can be opened, unlike a path in a missing folder, so the failure shows only when
    // bytes are written out; the message must carry the system's text for ENOSPC.
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace halvera::test
