// Exports of the fixture recordings checked with ffprobe and ffmpeg: the
// streams, the frames and their times, every picture against the project's
// decoder, the sound against the voice decoder, and clips cut on key frames.
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "tests/tools/tools_fixtures.h"

namespace halvera::tools::test {
namespace {

// One 4:2:0 picture of 352x288: 101376 luma bytes plus two quarter-size chroma planes, 152064
// bytes in all. exportedPictures cuts ffmpeg's raw output by this length alone, so it suits
// recordings of this one size.
constexpr std::size_t kPictureBytes = 352 * 288 * 3 / 2;

struct Packet {
    double time = 0;
    bool key = false;
};

// The packets of the first stream of a kind ("v" or "a").
std::vector<Packet> packetsOf(const std::filesystem::path& file, const char* stream) {
    // The exit status is not looked at here, so callers check the number of packets before they
    // use front() or back(). Packets come in stored order, which is also display order as long as
    // the stream has no B-frames.
    const Ran ran = run(std::string("ffprobe -v error -select_streams ") + stream + ":0 -show_entries packet=pts_time,flags -of csv=p=0 " +
                        quote(file.string()));
    std::vector<Packet> packets;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        // A line looks like "0.040000,K__": the time in seconds, then the flags, whose first
        // character is K for a key frame.
        packets.push_back({std::stod(line.substr(0, comma)), line[comma + 1] == 'K'});
    }
    return packets;
}

// Gives one "codec,kind" line per stream in the file's order. Tests compare the whole text, so a
// surplus, absent or reordered stream fails them too.
std::string codecsOf(const std::filesystem::path& file) {
    return run("ffprobe -v error -show_entries stream=codec_name,codec_type -of csv=p=0 " + quote(file.string())).out;
}

double durationOf(const std::filesystem::path& file) {
    return std::stod(run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quote(file.string())).out);
}

// The options go into the command unquoted so that one string such as "--from 2.5 --to 4.5"
// arrives as separate arguments; the paths are quoted.
Ran exportTo(const std::string& recording, const std::filesystem::path& output, const std::string& options = "") {
    return run(std::string(HALVERA_EXPORT) + " " + quote(recording) + " " + quote(output.string()) + " " + options);
}

std::vector<std::vector<std::uint8_t>> exportedPictures(const std::filesystem::path& file, const std::string& limit = "") {
    // The limit stands after the input, which makes "-frames:v 1" end the output after one
    // picture. Passthrough keeps ffmpeg from repeating or dropping pictures to even out the frame
    // rate, which would shift every later index.
    const auto bytes = bytesFrom("ffmpeg -nostdin -v error -i " + quote(file.string()) + " " + limit +
                                 " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
    std::vector<std::vector<std::uint8_t>> pictures;
    // A trailing piece shorter than a picture is left out, so a truncated output shows up as a
    // lower picture count.
    for (std::size_t at = 0; at + kPictureBytes <= bytes.size(); at += kPictureBytes)
        pictures.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + kPictureBytes));
    return pictures;
}

std::vector<std::int16_t> exportedSound(const std::filesystem::path& file) {
    // Mono at 8000 Hz is what the WAV export already holds, so nothing is resampled there and its
    // samples can be compared exactly. Sound from an MP4 has been through AAC and can only be
    // compared by level and pitch.
    return samplesOf(bytesFrom("ffmpeg -nostdin -v error -i " + quote(file.string()) + " -map 0:a -ac 1 -ar 8000 -f s16le -"));
}

// Needs from < to, with both inside the samples, since the sum is divided by the length of the
// range. Squaring in double avoids integer overflow.
double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Frequency of a steady tone from its rising zero crossings.
double toneFrequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    // The first crossing only marks the start; each later one completes a period. 440 further
    // crossings spread over 8000 samples give 8000 * 440 / 8000 = 440 Hz. Measuring from crossing
    // to crossing keeps the partial periods at both ends of the range out of the result.
    std::optional<std::size_t> first;
    std::size_t last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!first) first = i;
            else ++crossings;
            last = i;
        }
    }
    // With fewer than two crossings there is no full period to measure and the result is 0, which
    // fails the tests' comparison with 440 Hz.
    return first && last > *first ? 8000.0 * double(crossings) / double(last - *first) : 0;
}

struct ContainerCase {
    std::string name;
    std::string extension;
    std::string recording;
    std::string codecs;  // as ffprobe lists them
    double videoStart;   // where the first picture stands in the file
};

class ExportToContainer : public testing::TestWithParam<ContainerCase> {};

TEST_P(ExportToContainer, CopiesTheUnitsWithTheirTimesAndKeyFrames) {
    const auto& c = GetParam();
    ScratchDir dir;
    const auto output = dir.file("out" + c.extension);
    const Ran ran = exportTo(c.recording, output);
    ASSERT_EQ(ran.status, 0) << ran.err;
    // A plain export has to be silent: even a notice on a successful run fails here.
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(codecsOf(output), c.codecs);
    const auto video = packetsOf(output, "v");
    ASSERT_EQ(video.size(), std::size_t{kPatternFrames});
    EXPECT_NEAR(video.front().time, c.videoStart, 1e-6);
    // The last of 150 frames starts at 149 * 0.04 = 5.96 s after the first.
    EXPECT_NEAR(video.back().time, c.videoStart + 5.96, 1e-6);
    for (std::size_t i = 0; i < video.size(); ++i) {
        EXPECT_NEAR(video[i].time - video.front().time, 0.04 * double(i), 1e-6) << "frame " << i;
        EXPECT_EQ(video[i].key, i % 50 == 0) << "frame " << i;
    }
    // The tolerance leaves room for AAC sound, which comes in blocks of 1024 samples, 0.128 s at
    // 8000 Hz, and so need not end exactly with the picture.
    EXPECT_NEAR(durationOf(output), c.videoStart + 6.0, 0.2);
    // The output must be the directory's only entry, so a temporary file left behind by the export
    // fails the test.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{output.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ExportToContainer,
    testing::Values(ContainerCase{"mp4_with_sound", ".mp4", kToneRecording, "h264,video\naac,audio\n", 0.0},
                    // Matroska cannot start a stream before 0: FFmpeg moves both streams by the AAC
                    // encoder's delay of 1024 samples, which keeps them in step.
                    ContainerCase{"mkv_with_sound", ".mkv", kToneRecording, "h264,video\naac,audio\n", 0.128},
                    ContainerCase{"mp4_without_sound", ".mp4", kSilentRecording, "h264,video\n", 0.0},
                    ContainerCase{"mkv_without_sound", ".mkv", kSilentRecording, "h264,video\n", 0.0}),
    CaseName());

TEST(ExportPictures, EveryPictureDecodesAsTheProjectDecoderShowsIt) {
    const auto expected = projectPictures(kToneRecording);
    ASSERT_EQ(expected.size(), std::size_t{kPatternFrames});
    for (const char* extension : {".mp4", ".mkv"}) {
        ScratchDir dir;
        const auto output = dir.file(std::string("out") + extension);
        ASSERT_EQ(exportTo(kToneRecording, output).status, 0);
        const auto pictures = exportedPictures(output);
        ASSERT_EQ(pictures.size(), expected.size()) << extension;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the bytes of two whole
        // pictures.
        for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(pictures[i] == expected[i]) << extension << " picture " << i;
    }
}

TEST(ExportSound, WavHoldsExactlyTheVoiceDecodersSamples) {
    ScratchDir dir;
    const auto output = dir.file("sound.wav");
    ASSERT_EQ(exportTo(kToneRecording, output).status, 0);
    EXPECT_EQ(run("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + quote(output.string())).out,
              "pcm_s16le,8000,1\n");
    const auto expected = projectSound(kToneRecording);
    // Guards the comparison below: two empty or badly shortened sounds would be equal as well.
    ASSERT_GT(expected.size(), 6u * 8000u - 400u);
    EXPECT_TRUE(exportedSound(output) == expected);
}

TEST(ExportSound, AacKeepsTheLevelAndTheToneOfTheVoiceDecodersSamples) {
    ScratchDir dir;
    const auto output = dir.file("out.mp4");
    ASSERT_EQ(exportTo(kToneRecording, output).status, 0);
    const auto expected = projectSound(kToneRecording);
    const auto sound = exportedSound(output);
    ASSERT_NEAR(double(sound.size()), double(expected.size()), 1024.0);
    // Half a second is dropped at each end, where the encoder's start and the padding of its last
    // block would distort the figures.
    const std::size_t from = 4000, to = std::min(sound.size(), expected.size()) - 4000;
    // AAC is lossy, so only the loudness is compared: 20 * log10 of the ratio is 0 dB for equal
    // levels, and 1 dB is about 12 percent in amplitude.
    const double level = 20 * std::log10(rms(sound, from, to) / rms(expected, from, to));
    EXPECT_NEAR(level, 0.0, 1.0) << "dB against the voice decoder";
    EXPECT_NEAR(toneFrequency(expected, from, to), 440.0, 2.0);
    EXPECT_NEAR(toneFrequency(sound, from, to), 440.0, 2.0);
}

TEST(ExportTimes, UnevenSpacingIsKeptFromTheFirstFrame) {
    // 50 frames of the pattern (one key frame) from 1000 ms, 30, 50 and 70 ms apart in turn.
    const auto units = patternUnits();
    recmaker::Recording recording;
    recmaker::Segment segment;
    std::vector<std::uint32_t> times;
    std::uint32_t t = 1000;
    for (std::size_t i = 0; i < 50; ++i) {
        times.push_back(t);
        segment.video.push_back({units[i].bytes, t, static_cast<std::uint8_t>(units[i].idr ? 5 : 1), {}});
        // The frames stand at 1000, 1030, 1080, 1150 ms and so on. After the loop t is one step
        // past the last frame, at 3480 ms, and serves as the segment's end.
        t += 30 + 20 * static_cast<std::uint32_t>(i % 3);
    }
    segment.startTime = 1000;
    segment.endTime = t;
    recording.segments = {segment};
    ScratchDir dir;
    recmaker::writeRecording(dir.file("uneven.ifv"), recording);
    const auto output = dir.file("out.mp4");
    ASSERT_EQ(exportTo(dir.file("uneven.ifv").string(), output).status, 0);
    const auto video = packetsOf(output, "v");
    ASSERT_EQ(video.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(video[i].time, (times[i] - 1000) / 1000.0, 1e-6) << "frame " << i;
}

struct ClipCase {
    std::string name;
    std::string options;
    std::size_t firstFrame;  // of the recording, a key frame
    std::size_t frames;
    double length;  // seconds
};

class ExportClip : public testing::TestWithParam<ClipCase> {};

// The start moves back to a key frame because the pictures after it cannot be decoded without it.
// Times are then counted from that frame, so each clip begins at 0 and is longer than the
// requested range when --from falls between key frames.
TEST_P(ExportClip, StartsOnAKeyFrameAndHasTheExpectedLength) {
    const auto& c = GetParam();
    ScratchDir dir;
    const auto output = dir.file("clip.mp4");
    const Ran ran = exportTo(kToneRecording, output, c.options);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto video = packetsOf(output, "v");
    ASSERT_EQ(video.size(), c.frames);
    EXPECT_NEAR(video.front().time, 0.0, 1e-6);
    EXPECT_TRUE(video.front().key);
    EXPECT_NEAR(video.back().time, 0.04 * double(c.frames - 1), 1e-6);
    EXPECT_NEAR(durationOf(output), c.length, 0.05);
    const auto audio = packetsOf(output, "a");
    ASSERT_FALSE(audio.empty());
    // The clip plays from its first frame: the recording's key frame.
    const auto first = exportedPictures(output, "-frames:v 1");
    ASSERT_EQ(first.size(), 1u);
    // The clip's first picture is looked up by its index in the whole recording, which shows that
    // the cut fell on the intended key frame and not merely on some key frame.
    EXPECT_TRUE(first.front() == projectPictures(kToneRecording)[c.firstFrame]);
}

// The end is exclusive. With --from 2.5 --to 4.5 the clip runs from frame 50 (2.00 s) to frame 112
// (4.48 s), 63 frames. With --to 4.2, frame 105 stands exactly at 4.20 s and is left out, so
// frames 50 to 104 make 55.
INSTANTIATE_TEST_SUITE_P(Cuts, ExportClip,
                         testing::Values(ClipCase{"from_between_key_frames", "--from 2.5 --to 4.5", 50, 63, 2.5},
                                         ClipCase{"from_on_a_key_frame", "--from 4", 100, 50, 2.0},
                                         ClipCase{"to_alone", "--to 1", 0, 25, 1.0},
                                         ClipCase{"from_just_before_the_next_key_frame", "--from 3.99 --to 4.2", 50, 55, 2.2}),
                         CaseName());

TEST(ExportClip, WavClipHoldsTheVoiceDecodersSamplesFromTheKeyFrame) {
    ScratchDir dir;
    const auto output = dir.file("clip.wav");
    ASSERT_EQ(exportTo(kToneRecording, output, "--from 2.5 --to 4.5").status, 0);
    // The first sound frame at or after the key frame at 2000 ms is frame 50 (2006 ms),
    // 321 samples each; the clip ends 2.5 s after the key frame.
    const auto all = projectSound(kToneRecording);
    // Frame 50 begins at sample 16050, or 2006.25 ms; frame 49 begins before the key frame and is
    // left out whole. The expected sound starts directly with frame 50, with no silence for the 6
    // ms before it, and runs for 2500 ms * 8 = 20000 samples.
    const std::vector<std::int16_t> expected(all.begin() + 50 * 321, all.begin() + 50 * 321 + 2500 * 8);
    EXPECT_TRUE(exportedSound(output) == expected);
}

}  // namespace
}  // namespace halvera::tools::test
