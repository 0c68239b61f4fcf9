// Exports of recordings shaped as recorders write them, checked with
// ffprobe and ffmpeg: video that starts between key frames, a gap in the
// time line, B-frames, time stamps that step back, frames of megabytes,
// nothing readable, a header whose picture size is wrong, and the
// recording's clock.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "tests/tools/tools_fixtures.h"

namespace halvera::tools::test {
namespace {

const std::string kToneSound = kFixtures + "/tone.pcm";          // 6 s at 8000 Hz
const std::string kBFrameStream = kFixtures + "/bframes.264";    // 6 s, High profile, 3 B-frames

// Makes a recording of `stream` (and the 6 s tone unless `sound` is false)
// with the recording maker's options.
std::filesystem::path makeRecording(const ScratchDir& dir, const std::string& name, const std::string& options,
                                    const std::string& stream = kPatternStream, bool sound = true) {
    const auto path = dir.file(name);
    const Ran ran = run(std::string(HALVERA_RECMAKER) + " -o " + quote(path.string()) + " --h264 " + quote(stream) +
                        (sound ? " --pcm " + quote(kToneSound) : std::string()) + " --segment-frames 50 " + options);
    if (ran.status != 0) ADD_FAILURE() << ran.err;
    return path;
}

Ran exportTo(const std::filesystem::path& recording, const std::filesystem::path& output, const std::string& options = "") {
    return run(std::string(HALVERA_EXPORT) + " " + quote(recording.string()) + " " + quote(output.string()) + " " + options);
}

std::string probe(const std::filesystem::path& file, const std::string& what) {
    return run("ffprobe -v error " + what + " -of csv=p=0 " + quote(file.string())).out;
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line.erase(std::remove(line.begin(), line.end(), ','), line.end());
        if (!line.empty()) values.push_back(std::stod(line));
    }
    return values;
}

// Presentation times of the pictures as the decoder gives them, in its order.
std::vector<double> pictureTimes(const std::filesystem::path& file) {
    return numbers(probe(file, "-select_streams v:0 -show_entries frame=pts_time"));
}

// Time stamps of a stream's packets in stored order.
std::vector<double> packetTimes(const std::filesystem::path& file, const char* stream) {
    return numbers(probe(file, std::string("-select_streams ") + stream + ":0 -show_entries packet=pts_time"));
}

// FFmpeg's AAC encoder starts with 1024 samples of its own: in an MP4 they
// lie before 0, in Matroska both streams are moved on by them.
constexpr double kAacDelay = 1024.0 / 8000.0;

// Start and end of a stream, from its packets; for sound, from the first
// sample of the recording's sound on.
struct Span {
    double start = 0;
    double end = 0;
};
Span spanOf(const std::filesystem::path& file, const char* stream) {
    const auto lines = probe(file, std::string("-select_streams ") + stream + ":0 -show_entries packet=pts_time,duration_time");
    Span span{1e18, -1e18};
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        const double at = std::stod(line.substr(0, comma)), length = std::stod(line.substr(comma + 1));
        span.start = std::min(span.start, at);
        span.end = std::max(span.end, at + length);
    }
    if (std::string_view(stream) == "a") span.start += kAacDelay;
    return span;
}

double wavSeconds(const std::filesystem::path& file) {
    return std::stod(probe(file, "-show_entries stream=duration"));
}

// The md5 of each picture, in presentation order.
std::vector<std::string> pictureDigests(const std::string& file) {
    const auto text = run("ffmpeg -nostdin -v error -i " + quote(file) + " -map 0:v -fps_mode passthrough -f framemd5 -").out;
    std::vector<std::string> digests;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        digests.push_back(line.substr(line.rfind(',') + 1));
    }
    return digests;
}

struct ShapeCase {
    std::string name;
    std::string extension;
};

class ExportShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ExportShape, SoundBeforeTheFirstKeyFrameIsKept) {
    // The video starts 10 frames into a group; its first key frame is at 2 s.
    ScratchDir dir;
    const auto recording = makeRecording(dir, "late.ifv", "--skip-video-frames 10");
    const auto output = dir.file("out" + GetParam().extension);
    const Ran ran = exportTo(recording, output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    if (GetParam().extension == ".wav") {
        EXPECT_NEAR(wavSeconds(output), 6.0, 0.05);
        return;
    }
    const Span sound = spanOf(output, "a"), picture = spanOf(output, "v");
    EXPECT_NEAR(sound.end - sound.start, 6.0, 0.2);
    EXPECT_NEAR(picture.start - sound.start, 2.0, 0.15);  // the picture starts at its key frame
    EXPECT_NEAR(picture.end, sound.end, 0.2);
}

TEST_P(ExportShape, AGapOfAnHourIsClosedInBothStreams) {
    ScratchDir dir;
    const auto recording = makeRecording(dir, "gap.ifv", "--gap-at-ms 3000 --gap-ms 3600000");
    const auto output = dir.file("out" + GetParam().extension);
    const Ran ran = exportTo(recording, output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("closed 1 gaps"), std::string::npos) << ran.err;
    if (GetParam().extension == ".wav") {
        EXPECT_NEAR(wavSeconds(output), 6.0, 0.1);
        return;
    }
    const Span sound = spanOf(output, "a"), picture = spanOf(output, "v");
    EXPECT_NEAR(picture.end - picture.start, 6.0, 0.15);
    EXPECT_NEAR(sound.end - sound.start, 6.0, 0.2);
    EXPECT_NEAR(picture.end, sound.end, 0.2);
    // The frames after the gap follow the last frame before it, of either stream.
    const auto times = packetTimes(output, "v");
    ASSERT_EQ(times.size(), std::size_t{kPatternFrames});
    EXPECT_GE(times[75] - times[74], 0.04 - 1e-6);
    EXPECT_LE(times[75] - times[74], 0.08 + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportShape,
                         testing::Values(ShapeCase{"mp4", ".mp4"}, ShapeCase{"mkv", ".mkv"}, ShapeCase{"wav", ".wav"}),
                         CaseName());

class ExportBFrames : public testing::TestWithParam<ShapeCase> {};

TEST_P(ExportBFrames, PicturesComeOutInOrderAtTheirOwnTimes) {
    ScratchDir dir;
    const auto recording = makeRecording(dir, "bframes.ifv", "", kBFrameStream);
    const auto output = dir.file("out" + GetParam().extension);
    const Ran ran = exportTo(recording, output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto times = pictureTimes(output);
    ASSERT_EQ(times.size(), std::size_t{kPatternFrames});
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.04, 1e-6) << "picture " << i;
    // The first picture and the sound start together.
    EXPECT_NEAR(spanOf(output, "v").start, spanOf(output, "a").start, 1e-6);
    // The same pictures, in the same order, as FFmpeg's own decode of the stream.
    EXPECT_EQ(pictureDigests(output.string()), pictureDigests(kBFrameStream));
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportBFrames, testing::Values(ShapeCase{"mp4", ".mp4"}, ShapeCase{"mkv", ".mkv"}),
                         CaseName());

TEST(ExportShapes, VideoThatStepsBackKeepsItsSpacing) {
    // 150 frames 40 ms apart, of which the second half is stamped 2 s too early.
    const auto units = patternUnits();
    recmaker::Segment segment;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto t = static_cast<std::uint32_t>(40 * i + (i >= 75 ? 0 : 2000));
        segment.video.push_back({units[i].bytes, t, static_cast<std::uint8_t>(units[i].idr ? 5 : 1), {}});
    }
    segment.startTime = 2000;
    segment.endTime = 2000 + 40 * 150;
    recmaker::Recording recording;
    recording.segments = {segment};
    ScratchDir dir;
    recmaker::writeRecording(dir.file("back.ifv"), recording);
    const auto output = dir.file("out.mp4");
    const Ran ran = exportTo(dir.file("back.ifv"), output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto times = packetTimes(output, "v");
    ASSERT_EQ(times.size(), units.size());
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.04, 1e-6) << "frame " << i;
}

// Frames longer than any fixed buffer would hold, up to a key frame of
// 5,000,000 bytes: each is read whole, as long as the index gives it.
TEST(ExportShapes, LongFramesAreExportedWhole) {
    ScratchDir dir;
    const std::vector<std::pair<std::size_t, std::size_t>> lengths{{1, 65537}, {2, 300000}, {50, 5000000}};
    std::string options;
    for (const auto& [frame, length] : lengths)
        options += " --frame-bytes " + std::to_string(frame) + ":" + std::to_string(length);
    const auto recording = makeRecording(dir, "long.ifv", options, kPatternStream, false);
    const auto output = dir.file("long.mkv");
    const Ran ran = exportTo(recording, output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    const auto sizes = numbers(probe(output, "-select_streams v:0 -show_entries packet=size"));
    ASSERT_EQ(sizes.size(), std::size_t{kPatternFrames});
    for (const auto& [frame, length] : lengths) EXPECT_GE(sizes[frame], double(length)) << "frame " << frame;
    EXPECT_EQ(pictureDigests(output.string()), pictureDigests(kPatternStream));
}

struct NothingCase {
    std::string name;
    std::string extension;
};

class ExportNothing : public testing::TestWithParam<NothingCase> {};

TEST_P(ExportNothing, ARecordingCutAfterItsTablesFailsAndLeavesNoFile) {
    ScratchDir source;
    const auto whole = makeRecording(source, "whole.ifv", "");
    // Cut the file where the first payload begins.
    CustomMp4File* file = custommp4_open(whole.c_str(), CUSTOMMP4_MODE_READ, 0);
    ASSERT_NE(file, nullptr);
    std::vector<custommp4::VideoIndexRecord> video;
    std::vector<custommp4::AudioIndexRecord> audio;
    ASSERT_TRUE(custommp4::videoRecordsOf(file, 0, video));
    ASSERT_TRUE(custommp4::audioRecordsOf(file, 0, audio));
    custommp4_close(file);
    const auto cut = std::min(video.front().payloadPosition, audio.front().payloadPosition);
    std::filesystem::resize_file(whole, cut);

    ScratchDir dir;
    const auto output = dir.file("out" + GetParam().extension);
    const Ran ran = exportTo(whole, output);
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_NE(ran.err.find("nothing was written"), std::string::npos) << ran.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportNothing,
                         testing::Values(NothingCase{"mp4", ".mp4"}, NothingCase{"mkv", ".mkv"}, NothingCase{"wav", ".wav"}),
                         CaseName());

struct SizeCase {
    std::string name;
    std::string options;
};

class ExportHeaderSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ExportHeaderSize, TheStreamsOwnSizeWins) {
    ScratchDir dir;
    const auto recording = makeRecording(dir, "size.ifv", GetParam().options);
    const auto output = dir.file("out.mp4");
    const Ran ran = exportTo(recording, output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(probe(output, "-select_streams v:0 -show_entries stream=width,height"), "352,288\n");
    // The track's own size, which players use for the window, as the MP4
    // stores it: the first track's header (version 0), 16.16 fixed point.
    std::ifstream in(output, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto tkhd = bytes.find("tkhd");
    ASSERT_NE(tkhd, std::string::npos);
    ASSERT_EQ(bytes[tkhd + 4], 0);
    const auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[tkhd + 4 + at + i]);
        return value >> 16;
    };
    EXPECT_EQ(field(76), 352u);
    EXPECT_EQ(field(80), 288u);
    EXPECT_EQ(pictureTimes(output).size(), std::size_t{kPatternFrames});
}

INSTANTIATE_TEST_SUITE_P(Headers, ExportHeaderSize,
                         testing::Values(SizeCase{"too_large", "--width 4000 --height 3000"},
                                         SizeCase{"zero", "--width 0 --height 0"}),
                         CaseName());

TEST(ExportClock, CreationTimeIsCarriedAndTheMp4StartsWithItsIndex) {
    ScratchDir dir;
    const auto recording = makeRecording(dir, "clock.ifv", "--creation-time 1700000000");
    for (const char* extension : {".mp4", ".mkv"}) {
        const auto output = dir.file(std::string("out") + extension);
        ASSERT_EQ(exportTo(recording, output).status, 0) << extension;
        EXPECT_EQ(probe(output, "-show_entries format_tags=creation_time"), "2023-11-14T22:13:20.000000Z\n") << extension;
    }
    std::ifstream in(dir.file("out.mp4"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto moov = bytes.find("moov"), mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
}

struct JoinCase {
    std::string name;
    std::string extension;
};

class ExportJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(ExportJoin, RecordingsFollowInTheOrderOfTheirCreationTimes) {
    // A at t, B 7 s later (1 s after A ends; its video starts 2 s into its
    // sound), C an hour later. Given as C B A.
    ScratchDir dir;
    const auto a = makeRecording(dir, "a.ifv", "--creation-time 1700000000");
    const auto b = makeRecording(dir, "b.ifv", "--creation-time 1700000007 --skip-video-frames 10");
    const auto c = makeRecording(dir, "c.ifv", "--creation-time 1700003600");
    const auto output = dir.file("day" + GetParam().extension);
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + quote(c.string()) + " " + quote(b.string()) + " " +
                        quote(a.string()) + " " + quote(output.string()));
    ASSERT_EQ(ran.status, 0) << ran.err;
    // A's 6 s, the pause of 1 s kept, B's 6 s, the hour closed, C's 6 s.
    const double length = 6.0 + 1.0 + 6.0 + 6.0;
    if (GetParam().extension == ".wav") {
        EXPECT_NEAR(wavSeconds(output), length, 0.1);
        return;
    }
    EXPECT_EQ(probe(output, "-show_entries format_tags=creation_time"), "2023-11-14T22:13:20.000000Z\n");
    const Span sound = spanOf(output, "a"), picture = spanOf(output, "v");
    EXPECT_NEAR(sound.end - sound.start, length, 0.25);
    EXPECT_NEAR(picture.end - sound.start, length, 0.15);
    std::vector<double> keys;
    const auto lines = probe(output, "-select_streams v:0 -show_entries packet=pts_time,flags");
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (line.find(",K") != std::string::npos) keys.push_back(std::stod(line) - picture.start);
    const std::vector<double> expected{0, 2, 4, 9, 11, 13, 15, 17};
    ASSERT_EQ(keys.size(), expected.size()) << lines;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(keys[i], expected[i], 0.1) << "key frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportJoin,
                         testing::Values(JoinCase{"mp4", ".mp4"}, JoinCase{"mkv", ".mkv"}, JoinCase{"wav", ".wav"}),
                         CaseName());

TEST(ExportJoin, PicturesOfDifferentSizesAreNotJoined) {
    ScratchDir dir;
    const auto a = makeRecording(dir, "a.ifv", "");
    const auto small = dir.file("small.264");
    ASSERT_EQ(run("bash " + quote(HALVERA_SOURCE_DIR "/scripts/make-h264.sh") + " " + quote(small.string()) + " 176x144 2").status, 0);
    const auto b = makeRecording(dir, "b.ifv", "", small.string(), false);
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + quote(a.string()) + " " + quote(b.string()) + " " +
                        quote(dir.file("x.mp4").string()));
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("176x144"), std::string::npos) << ran.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.mp4")));
}

TEST(ExportOutputName, NamesUpToTheFileSystemsLimitWork) {
    for (const std::size_t length : {243u, 250u, 255u}) {
        ScratchDir dir;
        const std::string name = std::string(length - 4, 'n') + ".mp4";
        const Ran ran = exportTo(kToneRecording, dir.file(name));
        EXPECT_EQ(ran.status, 0) << length << ": " << ran.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name}) << length;
    }
}

TEST(ExportOutputName, ADanglingLinkIsRefusedBeforeTheExport) {
    ScratchDir dir;
    const auto link = dir.file("out.mp4");
    std::filesystem::create_symlink(dir.file("missing.mp4"), link);
    const Ran ran = exportTo(kToneRecording, link);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("--force"), std::string::npos) << ran.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mp4"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(link));
}

TEST(ExportOutputName, StaleTemporaryFilesAreRemovedButNotThoseInUse) {
    ScratchDir dir;
    const auto stale = dir.file(".out.mp4.Ab3xYz.part"), busy = dir.file(".out.mp4.Qw9eRt.part"),
               other = dir.file(".other.mp4.Ab3xYz.part");
    for (const auto& path : {stale, busy, other}) std::ofstream(path) << "half an export";
    const int held = open(busy.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);  // as a running export holds its own
    const Ran ran = exportTo(kToneRecording, dir.file("out.mp4"));
    close(held);
    ASSERT_EQ(ran.status, 0) << ran.err;
    auto entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".other.mp4.Ab3xYz.part", ".out.mp4.Qw9eRt.part", "out.mp4"}));
}

}  // namespace
}  // namespace halvera::tools::test
