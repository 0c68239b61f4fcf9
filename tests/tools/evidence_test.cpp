// Evidence exports (--report) and their checking (--verify): the report
// against what the recordings hold, for recordings shaped as recorders write
// them; the framemd5 file against ffmpeg's for the same output; the hashes
// against sha256sum; --verify on untouched and changed exports with its exit
// statuses; Ctrl+C while the report is made leaves nothing behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/tools/tools_fixtures.h"
#include "tools/export/exporter.h"
#include "tools/export/json_reader.h"
#include "tools/export/time_stamp_font.h"
#include "tools/export/temporary_output.h"

namespace halvera::tools::test {
namespace {

namespace fs = std::filesystem;
using exporter::JsonValue;

constexpr std::uint32_t kCreated = 1800000000;  // 2027-01-15 08:00:00 UTC
// Has to stay above kToneOptions, which is built from it: objects in one file are initialised in
// the order they are defined.
const std::string kTonePcm = kFixtures + "/tone.pcm";

// Reads in binary, so that hashes and comparisons see the bytes as stored. A file that cannot be
// opened gives an empty string, not an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces whatever the file held. The stream closes at the end of the statement, so a tool
// started next sees the whole text.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The digest is the first 64 characters, before the blanks and the file's name. If the command
// prints nothing the result is empty, as substr(0, 64) accepts a shorter text.
std::string sha256sum(const fs::path& path) { return run("sha256sum " + quote(path.string())).out.substr(0, 64); }

// The reference for the exporter's own .framemd5 file. Without -fps_mode passthrough ffmpeg may
// repeat or drop pictures to even out the frame rate, and the lines would no longer stand for the
// pictures stored. -map 0:v leaves the sound out.
std::string ffmpegFrameMd5(const fs::path& file) {
    return run("ffmpeg -nostdin -v error -i " + quote(file.string()) + " -map 0:v -fps_mode passthrough -f framemd5 -").out;
}

// Makes a recording from an H.264 stream and gives its path. A fatal assertion cannot be used in a
// function that returns a value, so the path comes back even after a failure, which is then
// already recorded.
std::string recmaker(const ScratchDir& dir, const std::string& name, const std::string& options,
                     const std::string& stream = kPatternStream) {
    const std::string path = dir.file(name).string();
    const Ran made = run(std::string(HALVERA_RECMAKER) + " -o " + quote(path) + " --h264 " + quote(stream) + " " + options);
    EXPECT_EQ(made.status, 0) << made.err;
    return path;
}

// The recordings come first and the output is the last plain argument. Options go in unquoted, so
// one string can hold several of them.
Ran exportWithReport(const std::vector<std::string>& recordings, const fs::path& output, const std::string& options = "") {
    std::string command = HALVERA_EXPORT;
    for (const auto& recording : recordings) command += " " + quote(recording);
    return run(command + " " + quote(output.string()) + " --report " + options);
}

Ran verify(const fs::path& output, const std::string& options = "") {
    return run(std::string(HALVERA_EXPORT) + " --verify " + quote(output.string()) + " " + options);
}

// Line ends at the close of the text are passed over first. For "a\nbc\n" end is 3 and the line
// end before it is at 1, so two characters from 2 on give "bc". Text of line ends alone gives an
// empty string.
std::string lastLine(const std::string& text) {
    const auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const auto begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

// Follows a path such as first_picture.clock one name at a time. A missing step gives the shared
// kNull and no crash, so a comparison fails with a readable message. The result otherwise points
// into the object passed in, which has to outlive it; kNull is static for the same reason.
const JsonValue& member(const JsonValue& object, const std::string& path) {
    static const JsonValue kNull;
    const JsonValue* at = &object;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '.');) {
        at = at->find(part);
        if (at == nullptr) return kNull;
    }
    return *at;
}

// What the report must say of one source recording: "field.sub" = text.
using Expected = std::vector<std::pair<std::string, std::string>>;

// One kind of recording with the report expected for it. The entries of sources stand in the order
// of the paths that make returns, as the test matches the two by index.
struct ReportCase {
    std::string name;
    // Makes the recordings in the folder; gives their paths.
    std::function<std::vector<std::string>(const ScratchDir&)> make;
    std::string options;
    std::string pictures;  // in the output
    std::vector<Expected> sources;
    std::string ending = "mp4";
};

class EvidenceReport : public testing::TestWithParam<ReportCase> {};

TEST_P(EvidenceReport, SaysWhatTheRecordingsHoldAndHashesAsFfmpegAndSha256sumDo) {
    const auto& c = GetParam();
    ScratchDir dir;
    const auto recordings = c.make(dir);
    const auto output = dir.file("out." + c.ending);
    const Ran ran = exportWithReport(recordings, output, c.options);
    ASSERT_EQ(ran.status, 0) << ran.err;
    // The names of the side files are added to the whole output name, ending included:
    // out.mp4.report.json. An MP4 and a WAV export of one recording can therefore lie side by
    // side.
    const fs::path json = output.string() + ".report.json";
    // Standard output ends with the report's own SHA-256, as sha256sum prints it.
    EXPECT_EQ(lastLine(ran.out), sha256sum(json) + "  " + json.string());
    // Compared as whole text, so the header lines and the time fields have to agree with ffmpeg's
    // as well as the hashes.
    EXPECT_EQ(readText(output.string() + ".framemd5"), ffmpegFrameMd5(output));
    const auto report = exporter::parseJson(readText(json));
    ASSERT_TRUE(report);
    EXPECT_EQ(member(*report, "output.sha256").text, sha256sum(output));
    EXPECT_EQ(member(*report, "output.size").text, std::to_string(fs::file_size(output)));
    EXPECT_EQ(member(*report, "video.treatment").text, "copied");
    EXPECT_EQ(member(*report, "video.pictures").text, c.pictures);
    // The flag and the two hashes are checked separately, so a flag set without the hashes
    // agreeing would show.
    EXPECT_TRUE(member(*report, "video.pictures_equal").boolean);
    EXPECT_EQ(member(*report, "video.source_pictures_md5").text, member(*report, "video.output_pictures_md5").text);
    // The JSON report holds the hashes of the output and of the text report. Its own hash cannot
    // stand inside it, which is why that one goes to standard output.
    EXPECT_EQ(member(*report, "text_report.sha256").text, sha256sum(output.string() + ".report.txt"));
    const auto& sources = member(*report, "sources").items;
    // Has to be fatal: the loop uses the same index for the report's sources, the expected fields
    // and the recordings.
    ASSERT_EQ(sources.size(), c.sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(member(sources[i], "sha256").text, sha256sum(recordings[i])) << i;
        // The report names a source by its absolute path with "." and ".." resolved, so the entry
        // does not depend on the directory the export was started in.
        EXPECT_EQ(member(sources[i], "path").text, fs::absolute(recordings[i]).lexically_normal().string());
        for (const auto& [field, value] : c.sources[i]) EXPECT_EQ(member(sources[i], field).text, value) << i << " " << field;
    }
    // Verifying comes last, on files nothing has touched, so each shape of recording is also shown
    // to pass its own check.
    EXPECT_EQ(verify(output).status, 0);
}

const std::string kToneOptions = "--pcm " + kTonePcm + " --segment-frames 50 --creation-time " + std::to_string(kCreated);

// A recording of the pattern in three segments with one unit whose
// payload lies past the end of the file and one whose bytes are garbled:
// both sides decode the garbled one alike, with concealment.
std::vector<std::string> damagedRecording(const ScratchDir& dir) {
    // Needs at least 150 units, as three segments take 50 each. A unit lasts 40 ms: segment 1
    // holds units 50 to 99 and runs from 2000 to 4000 ms.
    const auto units = patternUnits();
    recmaker::Recording recording;
    recording.creationTime = kCreated;
    for (std::size_t s = 0; s < 3; ++s) {
        recmaker::Segment segment;
        segment.startTime = static_cast<std::uint32_t>(2000 * s);
        segment.endTime = segment.startTime + 2000;
        for (std::size_t i = 50 * s; i < 50 * s + 50; ++i)
            segment.video.push_back({units[i].bytes, static_cast<std::uint32_t>(40 * i), static_cast<std::uint8_t>(units[i].idr ? 5 : 1), {}});
        recording.segments.push_back(std::move(segment));
    }
    // Unit 60 of the stream. Its payload cannot be read, so the picture is left out: the case
    // expects 149 taken and 1 damaged. The last picture keeps its time of 5.960 s.
    recording.segments[1].video[10].storedPosition = 0x7000000;
    auto& garbled = recording.segments[1].video[20].payload;
    // Starts halfway, so the beginning of the unit stays intact, and changes every seventh byte
    // from there; XOR with a value other than zero always alters a byte. The size stays the same,
    // and the unit still counts as taken, not as damaged.
    for (std::size_t i = garbled.size() / 2; i < garbled.size(); i += 7) garbled[i] ^= 0x5a;
    const std::string path = dir.file("damaged.ifv").string();
    recmaker::writeRecording(path, recording);
    return {path};
}

// 150 pictures of 40 ms put the last one at 149 x 40 = 5960 ms, hence 08:00:05.960. A gap of 20 s
// moves its clock time to 08:00:25.960 but takes no picture away. --from 2.5 goes back to the key
// frame at 2.000, so up to 4 s there are 50 pictures. A correction of -1d01:00:00 takes 25 hours
// off the clock times, while seconds, counted within the recording, stay 0.000.
INSTANTIATE_TEST_SUITE_P(
    Recordings, EvidenceReport,
    testing::Values(
        ReportCase{"whole_recording", [](const ScratchDir& d) { return std::vector{recmaker(d, "a.ifv", kToneOptions)}; }, "",
                   "150",
                   {{{"created", "2027-01-15 08:00:00.000"},
                     {"first_picture.clock", "2027-01-15 08:00:00.000"},
                     {"last_picture.clock", "2027-01-15 08:00:05.960"},
                     {"exported_from.seconds", "0.000"},
                     {"pictures.taken", "150"},
                     {"pictures.before_first_key_frame", "0"},
                     {"pictures.damaged", "0"},
                     {"sound_frames.taken", "150"},
                     {"gaps_closed.count", "0"}}}},
        ReportCase{"damaged_frames", damagedRecording, "", "149",
                   {{{"pictures.taken", "149"}, {"pictures.damaged", "1"}, {"last_picture.clock", "2027-01-15 08:00:05.960"}}}},
        ReportCase{"gap_closed",
                   [](const ScratchDir& d) { return std::vector{recmaker(d, "a.ifv", kToneOptions + " --gap-at-ms 3000 --gap-ms 20000")}; },
                   "", "150",
                   {{{"gaps_closed.count", "1"},
                     {"first_picture.clock", "2027-01-15 08:00:00.000"},
                     {"last_picture.clock", "2027-01-15 08:00:25.960"},
                     {"pictures.taken", "150"}}}},
        ReportCase{"start_between_key_frames",
                   [](const ScratchDir& d) {
                       // Without its first 10 pictures the recording starts at 0.400 s, in the
                       // middle of a group of 50. The 40 pictures up to the key frame at 2.000 s
                       // cannot be decoded without the one they build on, so the export starts
                       // there with the remaining 100.
                       return std::vector{recmaker(d, "a.ifv", "--creation-time " + std::to_string(kCreated) + " --skip-video-frames 10")};
                   },
                   "", "100",
                   {{{"first_picture.seconds", "0.400"},
                     {"exported_from.clock", "2027-01-15 08:00:02.000"},
                     {"pictures.before_first_key_frame", "40"},
                     {"pictures.taken", "100"}}}},
        ReportCase{"clip", [](const ScratchDir& d) { return std::vector{recmaker(d, "a.ifv", kToneOptions)}; }, "--from 2.5 --to 4",
                   "50",
                   {{{"exported_from.clock", "2027-01-15 08:00:02.000"},
                     {"exported_from.seconds", "2.000"},
                     {"pictures.taken", "50"},
                     {"pictures.before_first_key_frame", "0"}}}},
        ReportCase{"join",
                   [](const ScratchDir& d) {
                       // The second recording is dated 60 s after the first, so its clock times
                       // start at 08:01:00. Each source must keep its own times and its own count
                       // of 150 in the report, although the output is one run of 300.
                       return std::vector{recmaker(d, "a.ifv", kToneOptions),
                                          recmaker(d, "b.ifv", "--pcm " + kTonePcm + " --creation-time " + std::to_string(kCreated + 60))};
                   },
                   "", "300",
                   {{{"created", "2027-01-15 08:00:00.000"}, {"pictures.taken", "150"}},
                    {{"created", "2027-01-15 08:01:00.000"},
                     {"first_picture.clock", "2027-01-15 08:01:00.000"},
                     {"pictures.taken", "150"}}}},
        ReportCase{"clock_corrected", [](const ScratchDir& d) { return std::vector{recmaker(d, "a.ifv", kToneOptions)}; },
                   "--clock-offset -1d01:00:00", "150",
                   {{{"created", "2027-01-14 07:00:00.000"},
                     {"first_picture.clock", "2027-01-14 07:00:00.000"},
                     {"first_picture.seconds", "0.000"}}}},
        // ffmpeg scales the pictures after the change to the first size
        // before it hashes them; the report's framemd5 does the same.
        ReportCase{"picture_size_changes", [](const ScratchDir&) { return std::vector{kFixtures + "/size-change.ifv"}; }, "",
                   "100", {{{"pictures.taken", "100"}}}},
        ReportCase{"matroska", [](const ScratchDir& d) { return std::vector{recmaker(d, "a.ifv", kToneOptions)}; }, "", "150",
                   {{{"pictures.taken", "150"}}}, "mkv"},
        ReportCase{"b_frames",
                   [](const ScratchDir& d) { return std::vector{recmaker(d, "a.ifv", kToneOptions, kFixtures + "/bframes.264")}; },
                   "", "150", {{{"pictures.taken", "150"}}}},
        ReportCase{"b_frames_in_matroska_with_a_gap",
                   [](const ScratchDir& d) {
                       // Brings two conditions together: pictures stored in another order than
                       // they are shown, and a jump of 15 s in their times that the output closes.
                       return std::vector{recmaker(d, "a.ifv", kToneOptions + " --gap-at-ms 3000 --gap-ms 15000", kFixtures + "/bframes.264")};
                   },
                   "", "150", {{{"gaps_closed.count", "1"}}}, "mkv"}),
    CaseName());

// The sound's MD5 is that of the source's decoded sound: the PCM a WAV
// export holds, whether the output is that WAV or an MP4 with AAC.
TEST(EvidenceReport, SoundMd5IsThatOfThePcmTheWavExportHolds) {
    ScratchDir dir;
    const auto recording = recmaker(dir, "a.ifv", kToneOptions);
    ASSERT_EQ(exportWithReport({recording}, dir.file("out.wav")).status, 0);
    ASSERT_EQ(exportWithReport({recording}, dir.file("out.mp4")).status, 0);
    const auto wav = exporter::parseJson(readText(dir.file("out.wav.report.json")));
    const auto mp4 = exporter::parseJson(readText(dir.file("out.mp4.report.json")));
    ASSERT_TRUE(wav && mp4);
    // Decodes the WAV to bare 16-bit samples, so its header does not enter the hash. The MD5 is
    // the first 32 characters md5sum prints.
    const std::string pcmMd5 =
        run("ffmpeg -nostdin -v error -i " + quote(dir.file("out.wav").string()) + " -f s16le - | md5sum").out.substr(0, 32);
    EXPECT_EQ(member(*wav, "sound.pcm_md5").text, pcmMd5);
    // AAC is lossy, so decoding the MP4's sound would not give these samples back. The value can
    // only agree if it was taken from the source's sound before encoding.
    EXPECT_EQ(member(*mp4, "sound.pcm_md5").text, pcmMd5);
    EXPECT_NE(member(*mp4, "sound.note").text.find("re-encoded"), std::string::npos);
    // A WAV has no pictures, so the report has nothing to say of video and no file of picture
    // hashes is written.
    EXPECT_EQ(member(*wav, "video").type, JsonValue::Type::Null);
    EXPECT_FALSE(fs::exists(dir.file("out.wav.framemd5")));
}

TEST(EvidenceReport, RefusesToReplaceAnEarlierReportWithoutForce) {
    ScratchDir dir;
    // Only the report's name is taken, not the output's, so the refusal has to come from looking
    // at the side files too.
    writeText(dir.file("out.mp4.report.json"), "old");
    const Ran ran = exportWithReport({kToneRecording}, dir.file("out.mp4"));
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("out.mp4.report.json exists"), std::string::npos) << ran.err;
    // The exact list shows that the refused export left neither an output nor a temporary file.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mp4.report.json"});
    EXPECT_EQ(exportWithReport({kToneRecording}, dir.file("out.mp4"), "--force").status, 0);
}

// Decodes the whole file and cuts one picture's brightness plane out; numbers start at 0. A
// yuv420p picture is width x height bytes of luma and two chroma planes of a quarter each. At 352
// x 288 that makes 152064 bytes, so picture 88 begins at byte 13381632. If the decoded video ends
// before the picture does, the result is empty.
std::vector<std::uint8_t> lumaOfPicture(const fs::path& file, int number, int width, int height) {
    const auto bytes = bytesFrom("ffmpeg -nostdin -v error -i " + quote(file.string()) +
                                 " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
    const std::size_t picture = static_cast<std::size_t>(width * height * 3 / 2);
    const std::size_t at = picture * static_cast<std::size_t>(number);
    if (bytes.size() < at + picture) return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + width * height};
}

// --burn-time: the time of day of each picture drawn in, the rest of the
// picture kept, the pictures re-encoded and said to be, the source's hashes
// those of the pictures as recorded.
TEST(BurntTime, DrawsEachPicturesTimeAndKeepsTheRest) {
    ScratchDir dir;
    const auto recording = recmaker(dir, "a.ifv", kToneOptions);
    const auto copied = dir.file("copied.mp4"), burnt = dir.file("burnt.mp4");
    ASSERT_EQ(exportWithReport({recording}, copied).status, 0);
    const Ran ran = exportWithReport({recording}, burnt, "--burn-time");
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(readText(burnt.string() + ".framemd5"), ffmpegFrameMd5(burnt));
    const auto report = exporter::parseJson(readText(burnt.string() + ".report.json"));
    ASSERT_TRUE(report);
    EXPECT_EQ(member(*report, "video.treatment").text, "re-encoded");
    EXPECT_NE(member(*report, "video.encoder").text.find("libx264"), std::string::npos);
    EXPECT_FALSE(member(*report, "video.pictures_equal").boolean);
    // The source's pictures hash as the copied export's do.
    std::string sourceLines;
    // Both lists are built as one hash to a line, in picture order, so a single comparison covers
    // the values, their order and their number.
    for (const auto& md5 : member(*report, "video.source_pictures").items) sourceLines += md5.text + "\n";
    std::string copiedLines;
    std::istringstream lines(readText(copied.string() + ".framemd5"));
    // Header lines of a framemd5 file start with '#'; in the others the hash is the last field,
    // after the last blank.
    for (std::string line; std::getline(lines, line);)
        if (line[0] != '#') copiedLines += line.substr(line.rfind(' ') + 1) + "\n";
    EXPECT_EQ(sourceLines, copiedLines);

    // At 40 ms a picture, number 88 is shown at 3520 ms, which gives the 08:00:03.520 drawn below.
    constexpr int kWidth = 352, kHeight = 288, kPicture = 88;  // 3.520 s into the recording
    const auto original = lumaOfPicture(copied, kPicture, kWidth, kHeight);
    const auto drawn = lumaOfPicture(burnt, kPicture, kWidth, kHeight);
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(drawn.size(), original.size());
    // The expected picture is the copied one with the same stamp drawn by the exporter's own
    // function. The chroma planes are there because that function takes them; they start at the
    // neutral 128 and are not compared.
    std::vector<std::uint8_t> expected = original, chroma(kWidth * kHeight / 2, 128);
    // One buffer of half the picture's size holds both chroma planes; the second begins a quarter
    // of the picture's size into it.
    exporter::drawTimeStamp({expected.data(), kWidth, chroma.data(), chroma.data() + kWidth * kHeight / 4, kWidth / 2, kWidth, kHeight},
                            "2027-01-15 08:00:03.520");
    std::size_t wrongInTheBox = 0;
    double squaredError = 0;
    std::size_t outside = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const int difference = int(drawn[i]) - int(expected[i]);
        // A pixel counts as part of the stamp if drawing changed it. One that is 16, black in
        // video range, counts too: it may lie under the stamp and have been black before, so that
        // no change shows.
        if (expected[i] != original[i] || expected[i] == 16) {
            // Re-encoding blurs the hard edges of the digits, so a difference of up to 60 is let
            // pass here, and a few pixels beyond it.
            if (std::abs(difference) > 60) ++wrongInTheBox;
        } else {
            squaredError += double(difference) * difference;
            ++outside;
        }
    }
    EXPECT_LT(wrongInTheBox, 20u);
    // Above 40 dB the mean squared error is below 65025 / 10000, about 6.5, or some 2.5 steps of
    // brightness a pixel: the loss from encoding, but no visible change to the rest of the
    // picture.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squaredError / double(outside)));
    EXPECT_GT(psnr, 40.0);
}

// Where in the export a byte is changed, and what --verify then says.
struct ChangeCase {
    std::string name;
    // Changes the export in the folder; may give --verify options.
    std::function<std::string(const ScratchDir&, const fs::path&)> change;
    // 0 when all that could be checked matches, 1 when something differs, 3 when a file the check
    // needs is missing or unreadable. 2 is kept for a wrong command line, tested further down.
    int status;
    std::string says;  // a part of what --verify prints (standard output, or error when 3)
};

class VerifiedExport : public testing::TestWithParam<ChangeCase> {};

TEST_P(VerifiedExport, ExitsAsTheChangeCalls) {
    const auto& c = GetParam();
    ScratchDir dir;
    // The changes find the recording by this name, a.ifv, so the two have to be kept in step.
    const auto recording = recmaker(dir, "a.ifv", kToneOptions);
    const auto output = dir.file("out.mp4");
    const Ran exported = exportWithReport({recording}, output);
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Has to run between the export and the check: it alters finished files, and what it returns
    // goes on the command line of --verify.
    const std::string options = c.change(dir, output);
    const Ran checked = verify(output, options);
    EXPECT_EQ(checked.status, c.status) << checked.out << checked.err;
    EXPECT_NE((c.status == 3 ? checked.err : checked.out).find(c.says), std::string::npos) << checked.out << checked.err;
}

// XOR with a value other than zero always changes the byte, and the file keeps its length. Opening
// for reading and writing keeps the rest of the content. The offset must lie inside the file. The
// second seek is needed because reading moved the position, and a file stream wants one between a
// read and a write.
void flipByte(const fs::path& file, std::uint64_t at) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(static_cast<std::streamoff>(at));
    const char byte = static_cast<char>(f.get() ^ 0x55);
    f.seekp(static_cast<std::streamoff>(at));
    f.put(byte);
}

// The middle of the 100th video packet's bytes.
std::uint64_t insidePicture100(const fs::path& output) {
    const Ran probed = run("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 " + quote(output.string()) +
                           " | sed -n 100p");
    const auto comma = probed.out.find(',');
    return std::stoull(probed.out.substr(comma + 1)) + std::stoull(probed.out.substr(0, comma)) / 2;
}

// The movie header's creation time: the container's header, no picture.
std::uint64_t movieHeaderTime(const fs::path& output) { return readText(output).find("mvhd") + 8; }

// Replaces the first `from` in a file by `to`.
void edit(const fs::path& file, const std::string& from, const std::string& to) {
    // A missing text fails the test, but the fatal assertion leaves only this function; the file
    // is then unchanged and the caller goes on.
    std::string text = readText(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    writeText(file, text.replace(at, from.size(), to));
}

// The cases show that --verify tells where a change lies: a byte in a picture names that picture,
// while a byte of the header's creation time leaves all 150 picture hashes matching and only the
// file's SHA-256 differs. In an MP4 that time stands 8 bytes after the start of "mvhd", behind the
// four letters and four bytes of version and flags.
INSTANTIATE_TEST_SUITE_P(
    Changes, VerifiedExport,
    testing::Values(
        ChangeCase{"untouched", [](const ScratchDir&, const fs::path&) { return std::string(); }, 0, "the export matches its report"},
        ChangeCase{"a_byte_in_a_picture",
                   [](const ScratchDir&, const fs::path& o) { return flipByte(o, insidePicture100(o)), std::string(); }, 1,
                   "first: picture 100 at 3.960 s"},
        ChangeCase{"a_byte_in_the_container_header",
                   [](const ScratchDir&, const fs::path& o) { return flipByte(o, movieHeaderTime(o)), std::string(); }, 1,
                   "matches  the MD5s of all 150 pictures\nDIFFERS  export SHA-256"},
        ChangeCase{"the_report_s_hash_of_the_output_edited",
                   [](const ScratchDir&, const fs::path& o) {
                       // Puts a 0 in front of the digest, which makes it one digit too long to
                       // equal the hash of any file.
                       edit(o.string() + ".report.json", "\"sha256\": \"", "\"sha256\": \"0");
                       return std::string();
                   },
                   1, "DIFFERS"},
        ChangeCase{"a_picture_line_edited",
                   [](const ScratchDir&, const fs::path& o) {
                       // Alters a time field of a picture line, not its MD5, so the check has to
                       // cover the lines of the file and not only the hashes in them.
                       edit(o.string() + ".framemd5", "0,          1,", "0,          2,");
                       return std::string();
                   },
                   1, "DIFFERS  picture hashes"},
        ChangeCase{"the_recording_changed",
                   [](const ScratchDir& d, const fs::path&) { return flipByte(d.file("a.ifv"), 5000), std::string(); }, 1,
                   "DIFFERS  recording"},
        ChangeCase{"the_recording_moved",
                   [](const ScratchDir& d, const fs::path&) {
                       // The report still names the old place, so --sources has to say where the
                       // recording is now. Without that option a recording that is gone is only
                       // reported as not checked, with status 0; one named by --sources and not
                       // found gives 3.
                       fs::create_directory(d.file("moved"));
                       fs::rename(d.file("a.ifv"), d.file("moved/a.ifv"));
                       return "--sources " + quote(d.file("moved/a.ifv").string());
                   },
                   0, "matches  recording"},
        ChangeCase{"the_recording_gone", [](const ScratchDir& d, const fs::path&) { return fs::remove(d.file("a.ifv")), std::string(); },
                   0, "is not at hand; not checked"},
        ChangeCase{"a_given_recording_missing",
                   [](const ScratchDir& d, const fs::path&) { return "--sources " + quote(d.file("gone.ifv").string()); }, 3,
                   "gone.ifv is missing"},
        ChangeCase{"no_report",
                   [](const ScratchDir&, const fs::path& o) { return fs::remove(o.string() + ".report.json"), std::string(); }, 3,
                   "there is no readable report"},
        ChangeCase{"no_picture_hashes",
                   [](const ScratchDir&, const fs::path& o) { return fs::remove(o.string() + ".framemd5"), std::string(); }, 3,
                   "are missing"},
        ChangeCase{"no_export", [](const ScratchDir&, const fs::path& o) { return fs::remove(o), std::string(); }, 3,
                   "is missing"}),
    CaseName());

// An edited report whose hashes still stand (here: its creation time) is
// not caught by --verify itself: only the report's SHA-256, printed at the
// export and written down elsewhere, shows it. --verify prints that hash.
TEST(VerifiedExport, AnEditedReportIsCaughtOnlyThroughItsOwnHash) {
    ScratchDir dir;
    const auto recording = recmaker(dir, "a.ifv", kToneOptions);
    const auto output = dir.file("out.mp4");
    const Ran exported = exportWithReport({recording}, output);
    ASSERT_EQ(exported.status, 0);
    // The last line of the export's output begins with the report's hash, so 64 characters are
    // what a user would write down.
    const std::string writtenDown = lastLine(exported.out).substr(0, 64);
    EXPECT_NE(verify(output).out.find("report   SHA-256 " + writtenDown), std::string::npos);
    // The new time is as long as the old one, and no hash in the report covers it, so all the
    // checks --verify makes still pass.
    edit(output.string() + ".report.json", "2027-01-15 08:00:00.000", "2027-01-15 09:00:00.000");
    const Ran checked = verify(output);
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find(writtenDown), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("report   SHA-256 " + sha256sum(output.string() + ".report.json")), std::string::npos);
}

// --verify takes exactly one export and does not go with --report, and --sources has no meaning
// without --verify. The test makes none of the files it names; a missing export would give 3, so 2
// shows that the command line is refused before the files are looked at.
TEST(VerifiedExport, AWrongCommandLineExitsWithTwo) {
    EXPECT_EQ(run(std::string(HALVERA_EXPORT) + " --verify a.mp4 b.mp4").status, 2);
    EXPECT_EQ(run(std::string(HALVERA_EXPORT) + " --verify").status, 2);
    EXPECT_EQ(run(std::string(HALVERA_EXPORT) + " --verify a.mp4 --report").status, 2);
    EXPECT_EQ(run(std::string(HALVERA_EXPORT) + " a.ifv a.mp4 --sources b.ifv").status, 2);
}

// An export with a report, in this process, that raises `signals` SIGINTs
// when it begins to check the output's pictures: the output is then
// complete under its temporary name.
int reportInterrupted(const ScratchDir& dir, int signals) {
    exporter::installInterruptHandlers();
    // The request is kept for the whole process, so one left over from an earlier test would stop
    // this export too early.
    exporter::clearInterruptRequest();
    exporter::ExportOptions options;
    options.recordings = {kToneRecording};
    options.output = dir.file("out.mp4").string();
    options.report = true;
    bool raised = false;
    std::ostringstream messages, sums;
    const int status = exporter::exportRecording(
        options,
        [&](const exporter::ExportProgress& progress) {
            // Progress is reported many times; the flag sees to it that the signals are raised
            // once only, at the first report of the checking.
            if (raised || !progress.checking) return;
            raised = true;
            // std::raise returns only after the handler has run. With two signals the second
            // therefore arrives before the exporter has had a chance to act on the first.
            for (int i = 0; i < signals; ++i) std::raise(SIGINT);
        },
        messages, &sums);
    // Gives Ctrl+C back its usual effect and clears the request, so later tests in this process
    // run as if nothing had been interrupted.
    std::signal(SIGINT, SIG_DFL);
    exporter::clearInterruptRequest();
    // Without this an export that never came to the checking could be mistaken for one that was
    // interrupted there.
    EXPECT_TRUE(raised);
    // No sum may be given out for an export that was abandoned.
    EXPECT_EQ(sums.str(), "");
    return status;
}

TEST(InterruptedReport, CtrlCWhileThePicturesAreCheckedLeavesNothing) {
    ScratchDir dir;
    // 128 plus the signal's number, 130 here, is what a shell reports for a program ended by a
    // signal.
    EXPECT_EQ(reportInterrupted(dir, 1), 128 + SIGINT);
    // The output was already complete under its temporary name, so an empty folder shows that this
    // file was removed too.
    EXPECT_TRUE(dir.entries().empty());
}

// Runs in a child process because the second signal ends the process it reaches, which would
// otherwise be the test program. The folder is made by the parent, which can still look into it
// once the child is gone.
TEST(InterruptedReport, ASecondCtrlCEndsAtOnceAndLeavesNothing) {
    ScratchDir dir;
    // The child does not come back from the second signal: the program ends.
    EXPECT_EQ(exitStatusInChild([&] { reportInterrupted(dir, 2); }), 128 + SIGINT);
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace halvera::tools::test
