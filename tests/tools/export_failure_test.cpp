// Exports that fail or are stopped leave nothing under the output name and
// no temporary file; damaged recordings export what can be read and say
// what was skipped.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/tools/tools_fixtures.h"
#include "tools/export/exporter.h"
#include "tools/export/temporary_output.h"

namespace halvera::tools::test {
namespace {

namespace fs = std::filesystem;

// Most tests here run the built tools as child processes through run() and judge them by exit
// status, the text on both output streams and the names left in a ScratchDir. In the parameterized
// suites a case struct carries what differs, often a lambda that prepares files or damages a
// recording, and one test body holds the checks the cases share. Damaged and long recordings are
// first built in memory as recmaker segments, then written to disk. The interruption tests need
// control over timing, so they call the exporter directly or fork it and signal it by process id.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A missing file and an empty one both give "", so a caller that must tell them apart has to check
// for existence itself.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool anyTemporaryIn(const ScratchDir& dir) {
    for (const auto& name : dir.entries())
        if (name.ends_with(".part")) return true;
    return false;
}

// Frames lie 40 ms apart and the end time is one frame past the last: first 50 and count 50 give
// stamps 2000 to 3960 and an end of 4000, where the next segment starts. The caller must keep
// first + count within units, as the index is not checked.
recmaker::Segment segmentOf(const std::vector<recmaker::AccessUnit>& units, std::size_t first, std::size_t count) {
    recmaker::Segment segment;
    segment.startTime = static_cast<std::uint32_t>(40 * first);
    segment.endTime = static_cast<std::uint32_t>(40 * (first + count));
    for (std::size_t i = first; i < first + count; ++i)
        segment.video.push_back({units[i].bytes, static_cast<std::uint32_t>(40 * i), static_cast<std::uint8_t>(units[i].idr ? 5 : 1), {}});
    return segment;
}

struct FailureCase {
    std::string name;
    // Prepares the scratch folder; gives the recording and the output.
    std::function<std::pair<std::string, fs::path>(const ScratchDir&)> prepare;
    // Goes onto the command line without quote(), so one string can hold several arguments, as
    // "--from 3 --to 2" does.
    std::string options;
    std::string message;          // a part of what is said on standard error
    std::string outputKeeps = "";  // what stands under the output name before and after, if anything
};

class FailedExport : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedExport, SaysWhyAndLeavesNothingUnderTheOutputName) {
    const auto& c = GetParam();
    ScratchDir dir;
    const auto [recording, output] = c.prepare(dir);
    // Listed after prepare, so the files a case puts there itself do not count as left behind,
    // while a new file under whatever name does.
    const auto before = dir.entries();
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + quote(recording) + " " + quote(output.string()) + " " + c.options);
    EXPECT_NE(ran.status, 0);
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(dir.entries(), before);
    EXPECT_FALSE(anyTemporaryIn(dir));
    // With outputKeeps empty nothing may stand under the output name; "keep" is compared with the
    // file's bytes. The "-" of the folder case is never compared: it only keeps the text from
    // being empty, and the listing above shows that the folder is still there.
    if (c.outputKeeps.empty()) {
        EXPECT_FALSE(fs::exists(output));
    } else if (fs::is_regular_file(output)) {
        EXPECT_EQ(readText(output), c.outputKeeps);
    }
}

// Cases that leave out the last field expect no output at all. Only output_exists and
// output_is_a_folder start with something under the output name.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedExport,
    testing::Values(
        FailureCase{"output_exists",
                    [](const ScratchDir& d) {
                        writeText(d.file("out.mp4"), "keep");
                        return std::pair(kToneRecording, d.file("out.mp4"));
                    },
                    "", "exists; --force replaces it", "keep"},
        FailureCase{"unreadable_recording",
                    [](const ScratchDir& d) {
                        // With 4000 bytes the file is neither missing nor empty, so it has to be
                        // refused for its content.
                        writeText(d.file("text.ifv"), std::string(4000, 'x'));
                        return std::pair(d.file("text.ifv").string(), d.file("out.mp4"));
                    },
                    "", "text.ifv: it is not a recording: it does not begin with a recording's header"},
        FailureCase{"missing_recording", [](const ScratchDir& d) { return std::pair(d.file("none.ifv").string(), d.file("out.mkv")); },
                    "", "none.ifv: there is no such file"},
        FailureCase{"recording_is_a_folder",
                    [](const ScratchDir& d) {
                        fs::create_directory(d.file("folder.ifv"));
                        return std::pair(d.file("folder.ifv").string(), d.file("out.mp4"));
                    },
                    "", "folder.ifv: it is a folder, not a recording"},
        FailureCase{"empty_recording",
                    [](const ScratchDir& d) {
                        writeText(d.file("empty.ifv"), "");
                        return std::pair(d.file("empty.ifv").string(), d.file("out.mp4"));
                    },
                    "", "empty.ifv: it is empty (0 bytes), not a recording"},
        FailureCase{"no_video",
                    [](const ScratchDir& d) {
                        recmaker::Recording r;
                        recmaker::Segment s;
                        s.endTime = 400;
                        // Ten sound blocks at 0 to 360 ms fill the segment up to its end at 400,
                        // so the recording has content and lacks only video.
                        for (std::uint32_t i = 0; i < 10; ++i) s.audio.push_back({std::vector<std::uint8_t>(168, 0), 40 * i});
                        r.segments = {s};
                        recmaker::writeRecording(d.file("sound.ifv"), r);
                        return std::pair(d.file("sound.ifv").string(), d.file("out.mp4"));
                    },
                    "", "holds no video"},
        FailureCase{"no_sound_for_wav", [](const ScratchDir& d) { return std::pair(kSilentRecording, d.file("out.wav")); }, "",
                    "holds no sound"},
        FailureCase{"missing_folder", [](const ScratchDir& d) { return std::pair(kToneRecording, d.file("missing") / "out.mp4"); },
                    "", "cannot write in the folder"},
        FailureCase{"folder_is_a_file",
                    [](const ScratchDir& d) {
                        // A path below a regular file cannot exist, and fs::exists answers false
                        // for it instead of throwing, so the shared checks work here too.
                        writeText(d.file("file"), "");
                        return std::pair(kToneRecording, d.file("file") / "out.mp4");
                    },
                    "", "cannot write in the folder"},
        FailureCase{"output_is_a_folder",
                    [](const ScratchDir& d) {
                        // The case passes --force, which shows that forcing replaces files but not
                        // folders.
                        fs::create_directory(d.file("out.mp4"));
                        return std::pair(kToneRecording, d.file("out.mp4"));
                    },
                    "--force", "is a folder", "-"},
        FailureCase{"unknown_ending", [](const ScratchDir& d) { return std::pair(kToneRecording, d.file("out.avi")); }, "",
                    "must end in .mp4, .mkv or .wav"},
        FailureCase{"from_after_the_end", [](const ScratchDir& d) { return std::pair(kToneRecording, d.file("out.mp4")); },
                    "--from 100", "--from lies after the last video frame"},
        FailureCase{"to_before_from", [](const ScratchDir& d) { return std::pair(kToneRecording, d.file("out.mp4")); },
                    "--from 3 --to 2", "--to must lie after --from"}),
    CaseName());

// Runs an export in this process whose first progress report raises
// `signals` signals; returns its exit status and whether the temporary file
// stood beside the output at that moment.
std::pair<int, bool> exportInterrupted(const ScratchDir& dir, int signals) {
    // Must come before the export: with the default action the raised SIGINT would kill the whole
    // test process.
    exporter::installInterruptHandlers();
    // A request left from an earlier export in this process would otherwise count against this
    // one.
    exporter::clearInterruptRequest();
    exporter::ExportOptions options;
    options.recordings = {kToneRecording};
    options.output = dir.file("out.mp4").string();
    bool temporarySeen = false;
    std::ostringstream messages;
    const int status = exporter::exportRecording(
        options,
        [&](const exporter::ExportProgress& progress) {
            // Once a report has seen the temporary file, later reports raise nothing more. A
            // report at 1.0 is passed over because the stop has to come midway.
            if (temporarySeen || progress.fraction >= 1.0) return;
            temporarySeen = anyTemporaryIn(dir);
            // raise() returns only after the handler has run, so with two signals the second
            // arrives inside the same callback, before the exporter can act on the first.
            for (int i = 0; i < signals; ++i) std::raise(SIGINT);
        },
        messages);
    // Later tests in this process get the default action back, and the request is cleared so that
    // it does not reach them.
    std::signal(SIGINT, SIG_DFL);
    exporter::clearInterruptRequest();
    return {status, temporarySeen};
}

TEST(InterruptedExport, CtrlCMidwayStopsAndRemovesTheTemporaryFile) {
    ScratchDir dir;
    const auto [status, temporarySeen] = exportInterrupted(dir, 1);
    EXPECT_TRUE(temporarySeen);
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(InterruptedExport, ASecondCtrlCEndsTheProgramAtOnceAndRemovesTheTemporaryFile) {
    ScratchDir dir;
    // The child does not come back from the second signal: the program ends.
    EXPECT_EQ(exitStatusInChild([&] { exportInterrupted(dir, 2); }), 128 + SIGINT);
    // The folder belongs to the parent, so it can still be listed after the child has ended.
    EXPECT_TRUE(dir.entries().empty());
}

// The real program, stopped by SIGINT while it writes: a recording long
// enough (4 minutes) that the export is still running when its temporary
// file appears.
TEST(InterruptedExport, TheProgramStoppedByCtrlCLeavesNoFile) {
    const auto units = patternUnits();
    recmaker::Recording recording;
    for (std::size_t s = 0; s < 40; ++s) {
        recmaker::Segment segment;
        // Each pass reuses the same 150 frames, 40 ms apart, which fill 6000 ms, so the segments
        // join without a gap: 40 of them make 240,000 ms.
        segment.startTime = static_cast<std::uint32_t>(6000 * s);
        segment.endTime = segment.startTime + 6000;
        for (std::size_t i = 0; i < units.size(); ++i)
            segment.video.push_back({units[i].bytes, segment.startTime + static_cast<std::uint32_t>(40 * i),
                                     static_cast<std::uint8_t>(units[i].idr ? 5 : 1), {}});
        recording.segments.push_back(std::move(segment));
    }
    // The recording gets a folder of its own, so the output folder starts empty and must be empty
    // again at the end.
    ScratchDir source;
    recmaker::writeRecording(source.file("long.ifv"), recording);
    ScratchDir dir;
    const std::string recordingPath = source.file("long.ifv").string();
    const std::string output = dir.file("out.mkv").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(HALVERA_EXPORT, HALVERA_EXPORT, recordingPath.c_str(), output.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and destructors copied from
        // the parent, which could otherwise remove the parent's scratch folders.
        _exit(127);
    }
    int raw = 0;
    bool exited = false;
    while (!anyTemporaryIn(dir)) {
        // WNOHANG makes waitpid return 0 while the child runs, so the loop keeps polling; if the
        // export ends early, the loop stops instead of waiting forever.
        if (waitpid(child, &raw, WNOHANG) == child) {
            exited = true;
            break;
        }
        usleep(200);
    }
    // A child seen to exit has already been reaped, so its process id must not be signalled; the
    // assertion leaves the test before kill.
    ASSERT_FALSE(exited) << "the export ended before its temporary file was seen";
    ASSERT_EQ(kill(child, SIGINT), 0);
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    // The program has to catch the signal, clean up and exit by itself. Death by the default
    // action of SIGINT would make WIFEXITED false.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGINT);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ExportCommand, ReplacesAnExistingOutputWithForce) {
    ScratchDir dir;
    writeText(dir.file("out.wav"), "old");
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + quote(kToneRecording) + " " + quote(dir.file("out.wav").string()) + " --force");
    ASSERT_EQ(ran.status, 0) << ran.err;
    // The bound is 96,000 bytes, which the three bytes of the old file cannot reach.
    EXPECT_GT(fs::file_size(dir.file("out.wav")), 6u * 16000u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
}

struct DamageCase {
    std::string name;
    // Changes the recording in memory before it is written, so the damage ends up in the file the
    // exporter reads.
    std::function<void(recmaker::Recording&)> damage;
    std::size_t frames;    // exported
    std::string message;   // what is said about the skipped part
};

class DamagedExport : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedExport, ExportsWhatCanBeReadAndSaysWhatWasSkipped) {
    const auto& c = GetParam();
    const auto units = patternUnits();
    recmaker::Recording recording;
    // Three segments of 50 frames cover 0 to 2, 2 to 4 and 4 to 6 s; the expected frame counts are
    // 150 less what the damage costs.
    recording.segments = {segmentOf(units, 0, 50), segmentOf(units, 50, 50), segmentOf(units, 100, 50)};
    c.damage(recording);
    ScratchDir dir;
    recmaker::writeRecording(dir.file("damaged.ifv"), recording);
    const auto output = dir.file("out.mp4");
    const Ran ran = run(std::string(HALVERA_EXPORT) + " " + quote(dir.file("damaged.ifv").string()) + " " + quote(output.string()));
    // Skipped parts are reported on standard error but do not make the export fail.
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    const Ran counted = run("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 " +
                            quote(output.string()));
    EXPECT_EQ(counted.out, std::to_string(c.frames) + "\n");
}

// A broken third segment leaves the first two, 100 frames; an unreadable table in the middle one
// leaves the first and third, also 100. One bad payload costs a single frame, 149.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedExport,
    testing::Values(
        DamageCase{"broken_chain", [](recmaker::Recording& r) { r.segments[2].wrongIdentifier = true; }, 100,
                   "skipped 1 of 3 segments"},
        DamageCase{"payload_past_the_end", [](recmaker::Recording& r) { r.segments[1].video[10].storedPosition = 0x7000000; },
                   149, "skipped 1 video frames that cannot be read"},
        DamageCase{"table_past_the_end", [](recmaker::Recording& r) { r.segments[1].storedVideoCount = 5000000; }, 100,
                   "skipped 5000000 video and 0 sound frames whose index tables cannot be read"},
        DamageCase{"time_stamps_going_back",
                   [](recmaker::Recording& r) {
                       // Frames 20 and 21 would be at 800 and 840 ms; at 100 both fall behind
                       // frame 19 at 760. They are moved, not dropped, so all 150 remain.
                       r.segments[0].video[20].timeStamp = 100;
                       r.segments[0].video[21].timeStamp = 100;
                   },
                   150, "moved 2 video frames"}),
    CaseName());

struct HelpCase {
    std::string name;
    std::string command;
    std::string expected;
};

class ToolCommand : public testing::TestWithParam<HelpCase> {};

TEST_P(ToolCommand, PrintsAndExitsWithZero) {
    const Ran ran = run(GetParam().command);
    EXPECT_EQ(ran.status, 0);
    // rfind with position 0 can match only at the very start, so expected is a prefix and the rest
    // of a help text may change freely.
    EXPECT_EQ(ran.out.rfind(GetParam().expected, 0), 0u) << ran.out;
    EXPECT_EQ(ran.err, "");
}

// The version cases join HALVERA_VERSION to the neighbouring literals, so it must be defined as a
// string literal. Their closing newline makes a longer version string fail.
INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, ToolCommand,
    testing::Values(HelpCase{"export_help", std::string(HALVERA_EXPORT) + " --help", "usage: halvera-export RECORDING... OUTPUT"},
                    HelpCase{"export_version", std::string(HALVERA_EXPORT) + " --version", "halvera-export " HALVERA_VERSION "\n"},
                    HelpCase{"probe_help", std::string(HALVERA_PROBE) + " --help", "usage: halvera-probe"},
                    HelpCase{"probe_version", std::string(HALVERA_PROBE) + " --version", "halvera-probe " HALVERA_VERSION "\n"},
                    HelpCase{"recinfo_help", std::string(HALVERA_RECINFO) + " --help", "usage: halvera-recinfo"},
                    HelpCase{"recinfo_version", std::string(HALVERA_RECINFO) + " --version", "halvera-recinfo " HALVERA_VERSION "\n"}),
    CaseName());

}  // namespace
}  // namespace halvera::tools::test
