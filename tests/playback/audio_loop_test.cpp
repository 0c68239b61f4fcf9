// The audio loop on its own thread, with a sink that logs what it is asked
// and a clock that logs the waits, either in virtual time or in real time.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "tests/playback/audio_event_log.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"
#include "tests/playback/test_clock.h"
#include "tests/playback/voice_recordings.h"
#include "tests/support/run_state.h"
#include "tests/support/context_access.h"

namespace halvera::playback::test {
namespace {

using namespace std::chrono_literals;

// The complete log of a run that ends before the output is started. Tests compare it with the
// whole log, so a "start", a write, a "stop" or a wait recorded there would also fail them.
const std::vector<std::string> kOpenedAndClosed{"open", "setFormat 16 8000", "close"};

// Must match the text RecordingAudioSink::writePcm logs for a full voice frame of 642 bytes:
// frameWrite(3) gives "write 642 frame 3".
std::string frameWrite(std::int32_t number) { return "write 642 frame " + std::to_string(number); }

// The sink's operations alone: beside the video loop, the shared clock logs
// that loop's waits too, at moments the test does not control.
std::vector<std::string> sinkEvents(const AudioEventLog& log) {
    std::vector<std::string> events = log.events();
    // events() handed over a copy, so erasing here leaves the log itself whole. The trailing space
    // in the prefix matches LoggingClock's "wait <kind> <ms>", and no sink operation begins that
    // way.
    std::erase_if(events, [](const std::string& event) { return event.starts_with("wait "); });
    return events;
}

// The number of the first audio frame stamped `time` or later.
std::int32_t firstFrameAtOrAfter(const std::string& path, std::uint32_t time) {
    const std::vector<std::uint32_t> stamps = audioTimeStamps(path);
    // The index in the stamp list doubles as the frame's number, which lets callers compare the
    // result with RecordingAudioSink::writtenFrames.
    for (std::size_t k = 0; k < stamps.size(); ++k)
        if (stamps[k] >= time) return static_cast<std::int32_t>(k);
    // No frame is that late. The sink also uses -1 for an empty write, so a caller should rule
    // this value out before comparing.
    return -1;
}

// Runs one AudioLoop on a thread of its own against a logging sink and a logging clock. startLoop
// and stopLoop stand in for play and stop, and the waitFor helpers let a test follow the loop's
// progress from outside. Members are declared in the order they depend on each other: the log and
// both clocks come before the clock, sink, loop and context that refer to them.
class AudioLoopTest : public ::testing::Test {
protected:
    // In real time the loop waits on the steady clock; otherwise in the test
    // clock's virtual time.
    explicit AudioLoopTest(bool realTime = false) : clock(realTime ? static_cast<LoopClock&>(steadyClock) : testClock, log) {}
    // Joins the thread even when a failed ASSERT leaves the test early; destroying a std::thread
    // that is still joinable would terminate the process. After a test's own stopLoop there is
    // nothing left to join.
    ~AudioLoopTest() override { stopLoop(); }

    // Starts the loop as play does, with the state the video loop sets.
    void startLoop(const std::string& path, std::int32_t seekRequest = 0) {
        // Set before the thread exists, because the sink keeps this path without a lock and reads
        // it in stop on the loop's thread.
        sink.watchRecording(path);
        putRunIn(context.runState(), PlayState::Playing);
        // A seek is posted on every start, to time 0 by default. State, seek and run flag are all
        // in place before the thread starts, so the loop cannot see a half-prepared context.
        PlaybackContextAccess::postAudioSeek(context, seekRequest);
        PlaybackContextAccess::setAudioRunFlag(context, true);
        // The path is captured by value because callers may pass a temporary, which is gone once
        // startLoop returns.
        thread = std::thread([this, path] {
            loop.run(context, path);
            ended = true;
        });
    }
    // What stop does to the audio loop: the state first, then the run flag.
    void stopLoop() {
        putRunIn(context.runState(), PlayState::Stopped);
        // Each of the two changes gets its own wake, so that a loop standing in a clock wait can
        // notice it without waiting out the time.
        context.waker().wake();
        PlaybackContextAccess::setAudioRunFlag(context, false);
        context.waker().wake();
        if (thread.joinable()) thread.join();
    }
    // Empty writes count too. The sink counts a write just before it logs it, so the log can lag
    // one entry behind this count; tests stop the loop or see it end before they check the log's
    // contents.
    bool waitForWrites(std::size_t count) {
        return eventually([&] { return sink.writeCount() >= count; });
    }
    // Looks for the exact text anywhere in the log since the test began, so an event that has
    // already happened satisfies it at once.
    bool waitForEvent(const std::string& event) { return eventually([&] { return log.has(event); }); }

    AudioEventLog log;
    TestClock testClock;
    SteadyLoopClock steadyClock;
    LoggingClock clock;
    RecordingWindow window;
    RecordingPresenter presenter;
    RecordingAudioSink sink{log};
    VoiceKit voiceKit;
    AudioLoop loop{sink, voiceKit};
    PlaybackContext context{window, presenter, &clock, &loop};
    std::thread thread;
    // Set by the loop's thread after run returns. Once a test sees it true, the loop adds nothing
    // more to the log.
    std::atomic<bool> ended{false};
};

class AudioLoopRealTimeTest : public AudioLoopTest {
protected:
    AudioLoopRealTimeTest() : AudioLoopTest(true) {}
};

TEST_F(AudioLoopTest, OpensAndFormatsTheOutputStartsItThenWritesEveryFrameInOrderWithAPauseAfterEach) {
    const std::string path = recordingWithNumberedVoice();
    startLoop(path);
    ASSERT_TRUE(waitForWrites(kNumberedVoiceFrames));
    // The write count alone is reached before the last frame's pacing wait is logged. The first
    // empty read shows that the loop has got past that wait.
    ASSERT_TRUE(waitForEvent("wait EmptyRead 5"));
    stopLoop();

    std::vector<std::string> expected{"open", "setFormat 16 8000", "start"};
    for (std::int32_t k = 0; k < kNumberedVoiceFrames; ++k) {
        expected.push_back(frameWrite(k));
        expected.push_back("wait AudioPacing 40");
    }
    std::vector<std::string> events = log.events();
    // The two extra entries are the closing "stop" and "close". They also keep the index
    // arithmetic below within the log.
    ASSERT_GE(events.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // After the last frame every read gives none: a short wait follows each.
    for (std::size_t i = expected.size(); i + 2 < events.size(); ++i) EXPECT_EQ(events[i], "wait EmptyRead 5") << i;
    EXPECT_EQ(events[events.size() - 2], "stop");
    EXPECT_EQ(events.back(), "close");
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(AudioLoopTest, ARecordingThatCannotBeOpenedClosesTheOutputAndLeavesTheMessageToTheVideoLoop) {
    const std::string path = "/no-such-folder/missing.ifv";
    startLoop(path);
    // The loop has to end without stopLoop: the run flag is still set and the state is still
    // Playing.
    ASSERT_TRUE(eventually([&] { return ended.load(); }));
    EXPECT_EQ(log.events(), kOpenedAndClosed);
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(AudioLoopTest, RecordingsWithoutAudioOrWithoutVideoEndTheLoopSilently) {
    const struct {
        const char* name;
        std::string path;
    } recordings[] = {{"no audio frames", patternRecording()}, {"no video frames", recordingWithoutVideo()}};
    for (const auto& recording : recordings) {
        // Each recording gets a new log, so the comparison covers one run only. The context's
        // clock still logs to the fixture's log, so this one holds sink operations alone.
        AudioEventLog ownLog;
        RecordingAudioSink ownSink(ownLog);
        AudioLoop ownLoop(ownSink);
        PlaybackContextAccess::setAudioRunFlag(context, true);
        // Called on the test's own thread, so no join is needed before the log is read.
        ownLoop.run(context, recording.path);  // returns by itself
        EXPECT_EQ(ownLog.events(), kOpenedAndClosed) << recording.name;
        EXPECT_FALSE(fileIsOpen(recording.path)) << recording.name;
    }
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(AudioLoopTest, ADecoderThatCannotBeResetEndsTheLoopSilently) {
    AudioEventLog ownLog;
    RecordingAudioSink ownSink(ownLog);
    VoiceKit failingReset;
    // Only the reset is replaced; the kit's other entries stay as they were. It fills in the codec
    // and then reports failure, so the loop has to go by the returned code and not by the state.
    failingReset.decReset = [](VoiceDecoderState* state, std::int16_t codec) -> std::uint32_t {
        state->codec = codec;
        return VOICE_E_CODEC;
    };
    AudioLoop ownLoop(ownSink, failingReset);
    const std::string path = recordingWithNumberedVoice();
    PlaybackContextAccess::setAudioRunFlag(context, true);
    ownLoop.run(context, path);
    EXPECT_EQ(ownLog.events(), kOpenedAndClosed);
    EXPECT_FALSE(fileIsOpen(path));
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(AudioLoopTest, ASeekPostedBeforeTheFirstReadStartsAtTheFirstFrameAtOrAfterThePlaceAskedFor) {
    // Key frames lie at 0 and 2000 ms; the sound starts at 2500 all the same,
    // where the picture lands.
    const std::string path = recordingWithNumberedVoice();
    startLoop(path, 2500);
    ASSERT_TRUE(waitForWrites(1));
    // The request is already used up when the first frame is written, so it cannot be applied a
    // second time.
    EXPECT_FALSE(context.audioSeek().pending());
    stopLoop();
    const std::int32_t first = firstFrameAtOrAfter(path, 2500);
    // Rules out both -1 (no such frame) and 0, which makes first - 1 a valid index below.
    ASSERT_GT(first, 0);
    EXPECT_EQ(sink.writtenFrames().front(), first);
    EXPECT_LT(audioTimeStamps(path)[static_cast<std::size_t>(first) - 1], 2500u);
}

TEST_F(AudioLoopTest, ASeekToTimeZeroDuringPlayGoesOnFromTheFirstFrame) {
    const std::string path = recordingWithNumberedVoice();
    startLoop(path);
    ASSERT_TRUE(waitForWrites(10));
    PlaybackContextAccess::postAudioSeek(context, 0);  // time 0
    context.waker().wake();
    // Waits for a break in the numbering and three more frames after it. With 0 to 11 followed by
    // 0, the break is at i = 12 and the list must hold at least 16 entries, so the reads at jump
    // and jump + 1 below stay inside it.
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::int32_t> frames = sink.writtenFrames();
        for (std::size_t i = 1; i < frames.size(); ++i)
            if (frames[i] != frames[i - 1] + 1) return frames.size() > i + 3;
        return false;
    }));
    stopLoop();
    const std::vector<std::int32_t> frames = sink.writtenFrames();
    // The search needs no bound: the wait above has already seen a break, and the sink's list only
    // grows.
    std::size_t jump = 1;
    while (frames[jump] == frames[jump - 1] + 1) ++jump;
    for (std::size_t i = 0; i < jump; ++i) EXPECT_EQ(frames[i], static_cast<std::int32_t>(i));
    EXPECT_EQ(frames[jump], firstFrameAtOrAfter(path, 0));
    EXPECT_EQ(frames[jump], 0);
    EXPECT_EQ(frames[jump + 1], 1);
}

TEST_F(AudioLoopTest, AFrameWithNoSampleIsWrittenEmptyWithNoWaitAndARefusedFrameIsSkipped) {
    const std::string path = recordingWithEmptyAndRefusedVoiceFrames();
    startLoop(path);
    // With frame 5 refused this waits for eight writes: frames 0 to 4, then 6, 7 and 8. By then
    // the pacing wait after frame 6, the last entry expected below, has been logged.
    ASSERT_TRUE(waitForWrites(kRefusedVoiceFrame + 3));
    stopLoop();
    const std::vector<std::string> events = log.events();
    const std::vector<std::string> expected{
        "open", "setFormat 16 8000", "start",
        frameWrite(0), "wait AudioPacing 40",
        frameWrite(1), "wait AudioPacing 40",
        frameWrite(2), "wait AudioPacing 40",
        "write 0",  // frame 3 gave no sample: no wait
        frameWrite(4), "wait AudioPacing 40",
        // frame 5 is refused: nothing written, no wait
        frameWrite(6), "wait AudioPacing 40",
    };
    // Only the beginning is compared, because how far the loop gets before it is stopped varies.
    ASSERT_GE(events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

TEST_F(AudioLoopTest, AFrameBeyondTheDurationEndsTheLoopWhichThenClosesTheRecordingStopsAndClosesTheOutput) {
    const std::string path = recordingWithVoiceBeyondItsEnd();
    startLoop(path);
    ASSERT_TRUE(eventually([&] { return ended.load(); })) << "the loop ends by itself";
    const std::vector<std::uint32_t> stamps = audioTimeStamps(path);
    std::vector<std::int32_t> expected;
    // A frame stamped exactly 2000 still belongs to the recording; the first later stamp ends the
    // list.
    for (std::size_t k = 0; k < stamps.size() && stamps[k] <= 2000; ++k) expected.push_back(static_cast<std::int32_t>(k));
    // Makes sure the recording does hold a frame past the limit; without one the test would prove
    // nothing.
    ASSERT_LT(expected.size(), stamps.size());
    EXPECT_EQ(sink.writtenFrames(), expected);
    const std::vector<std::string> events = log.events();
    ASSERT_GE(events.size(), 4u);
    // The last frame written still gets its pacing wait before the loop winds up.
    const std::vector<std::string> end(events.end() - 4, events.end());
    EXPECT_EQ(end, (std::vector<std::string>{frameWrite(expected.back()), "wait AudioPacing 40", "stop", "close"}));
    EXPECT_FALSE(sink.recordingOpenAtStop()) << "the recording is closed before the output stops";
    EXPECT_FALSE(fileIsOpen(path));
}

TEST_F(AudioLoopTest, StopEndsTheLoopWithTheRecordingClosedBeforeTheOutputStops) {
    const std::string path = recordingWithNumberedVoice();
    startLoop(path);
    ASSERT_TRUE(waitForWrites(3));
    stopLoop();
    const std::vector<std::string> events = log.events();
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), (std::vector<std::string>{"stop", "close"}));
    // This flag starts out false, so it says something only together with the "stop" found just
    // above.
    EXPECT_FALSE(sink.recordingOpenAtStop());
}

TEST_F(AudioLoopTest, StepDoesNotHoldTheSoundBack) {
    startLoop(recordingWithNumberedVoice());
    ASSERT_TRUE(waitForWrites(2));
    putRunIn(context.runState(), PlayState::Step);
    context.waker().wake();
    // Counted after the change to Step, so the five further writes cannot all be left over from
    // Playing.
    const std::size_t written = sink.writeCount();
    EXPECT_TRUE(waitForWrites(written + 5));
}

// ---- In real time ----

std::chrono::nanoseconds threadCpuTime(std::thread& thread) {
    // The thread must not have been joined yet, since its handle is used to find its CPU clock. If
    // the clock cannot be had or read, the result is zero.
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0) return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

TEST_F(AudioLoopRealTimeTest, StopWhilePausedEndsTheLoopWithinAboutOnePause) {
    startLoop(recordingWithNumberedVoice());
    ASSERT_TRUE(waitForWrites(3));
    putRunIn(context.runState(), PlayState::Paused);
    context.waker().wake();
    // This wait shows that the loop has noticed the pause; a count taken earlier could still grow
    // by a frame on its way out.
    ASSERT_TRUE(waitForEvent("wait Pause 40"));
    const std::size_t writtenWhenPaused = sink.writeCount();
    // Room for about five pauses of 40 ms, so a loop that wrote after any of them would be caught.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sink.writeCount(), writtenWhenPaused) << "nothing is written while paused";

    const auto stopped = std::chrono::steady_clock::now();
    stopLoop();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
    std::cout << "stop while paused took " << took.count() << " ms\n";
    EXPECT_LT(took, 400ms);  // about 40 ms at most; loose for loaded machines and sanitizers
    // stopLoop leaves Paused before it clears the run flag, so the loop may get one frame out in
    // between.
    EXPECT_LE(sink.writeCount(), writtenWhenPaused + 1);
    for (const std::string& event : log.events()) {
        if (event.starts_with("wait Pause")) {
            EXPECT_EQ(event, "wait Pause 40");
        }
    }
}

TEST_F(AudioLoopRealTimeTest, AfterTheLastFrameTheLoopWaitsBetweenEmptyReadsInsteadOfSpinning) {
    // From the key frame at 2000 ms: about two seconds of sound, then none.
    startLoop(recordingWithNumberedVoice(), 3600);
    ASSERT_TRUE(waitForEvent("wait EmptyRead 5"));
    const auto cpuBefore = threadCpuTime(thread);
    std::this_thread::sleep_for(500ms);
    const auto cpuUsed = std::chrono::duration_cast<std::chrono::milliseconds>(threadCpuTime(thread) - cpuBefore);
    std::cout << "CPU time of 500 ms of empty reads: " << cpuUsed.count() << " ms\n";
    // With 5 ms waits, 500 ms holds about 100 empty reads, which cost little. A loop that spun
    // would use close to the full 500 ms.
    EXPECT_LT(cpuUsed, 150ms);

    // A seek still brings the frames back at once.
    const std::size_t written = sink.writeCount();
    PlaybackContextAccess::postAudioSeek(context, 0);
    context.waker().wake();
    EXPECT_TRUE(waitForWrites(written + 1));
}

// ---- Through play and stop, beside the video loop ----

class AudioLoopRunTest : public AudioLoopTest {
protected:
    // Runs before the base destructor. These tests start the loops through play, so the fixture's
    // own thread is never started and stopLoop finds nothing to join.
    ~AudioLoopRunTest() override { context.closeRecording(); }
};

TEST_F(AudioLoopRunTest, PlayStartsTheSoundBesideTheVideoAndStopEndsIt) {
    const std::string path = recordingWithNumberedVoice();
    // startLoop, which otherwise does this, is not used here.
    sink.watchRecording(path);
    context.setRecordingPath(path);
    context.play();
    ASSERT_TRUE(waitForWrites(5));
    context.stop();
    EXPECT_FALSE(context.hasAudioThread());
    const std::vector<std::string> events = sinkEvents(log);
    // Three opening and two closing entries, the least that keeps both range comparisons below
    // inside the list.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"open", "setFormat 16 8000", "start"}));
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), (std::vector<std::string>{"stop", "close"}));
    const std::vector<std::int32_t> frames = sink.writtenFrames();
    // Starting at 0 without a gap means that running beside the video made the sound neither skip
    // nor repeat a frame.
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], static_cast<std::int32_t>(i));
}

TEST_F(AudioLoopRunTest, ARecordingThatCannotBeOpenedShowsOneMessage) {
    context.setRecordingPath("/no-such-folder/missing.ifv");
    context.play();
    ASSERT_TRUE(eventually([&] { return !window.messages().empty(); }));
    context.stop();  // both loops are over: nothing more can come
    const std::vector<ShownMessage> messages = window.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Unkown file format! The file path: \r\n\r\n\t\"/no-such-folder/missing.ifv\"\t\t\r\n");
    EXPECT_EQ(messages[0].caption, "Failed to load file!");
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    // The whole log is compared, and both loops share its clock, so this also shows that neither
    // loop reached a wait.
    EXPECT_EQ(log.events(), kOpenedAndClosed);
}

TEST_F(AudioLoopRunTest, ARateOtherThanOneSilencesTheSoundAndRateOneBringsItBackAtThePicture) {
    const std::string path = recordingWithNumberedVoice();
    sink.watchRecording(path);
    testClock.hold();  // the video loop stands in its frame waits: the picture stays where it is
    context.setRecordingPath(path);
    context.play();
    ASSERT_TRUE(testClock.waitUntilHeld());
    context.requestSeek(2000);
    ASSERT_TRUE(testClock.passOneFrame());
    // The sound's waits move the shared virtual clock too, so the picture
    // may have passed a frame's wait or two without being held.
    ASSERT_GE(context.facts().positionMs, 2000);
    ASSERT_TRUE(waitForWrites(2));
    context.setRate(2.0);
    // The log holds no earlier "close", so this one belongs to the run that the new rate ended.
    ASSERT_TRUE(waitForEvent("close")) << "the loop ends by itself, its thread still held";
    EXPECT_TRUE(context.hasAudioThread());
    // The output is closed, so the count stands still until the rate returns. It is then the index
    // of the first frame written after the return: with 12 writes so far, that frame is
    // frames.at(12).
    const std::size_t written = sink.writeCount();
    // Filtered in the same way as the later list, so its size marks where the second run's
    // operations begin there.
    const std::vector<std::string> beforeReturn = sinkEvents(log);
    const std::int32_t pictureAt = context.facts().positionMs;

    context.setRate(1.0);
    ASSERT_TRUE(waitForWrites(written + 2)) << "the sound comes back at rate 1";
    EXPECT_TRUE(context.audioRuns());
    testClock.release();
    context.stop();
    const std::vector<std::string> events = sinkEvents(log);
    ASSERT_GT(events.size(), beforeReturn.size() + 4);
    // The output is opened anew and the sound starts over at the picture's
    // place, not where it stopped: getting in step may leave out the few
    // frames that the picture's time line, moving with the test's clock
    // while the sound starts, has passed.
    const auto returned = events.begin() + static_cast<std::ptrdiff_t>(beforeReturn.size());
    EXPECT_EQ(std::vector<std::string>(returned, returned + 3),
              (std::vector<std::string>{"open", "setFormat 16 8000", "start"}));
    const std::int32_t atPicture = firstFrameAtOrAfter(path, static_cast<std::uint32_t>(pictureAt));
    const std::vector<std::int32_t> frames = sink.writtenFrames();
    const std::int32_t resumed = frames.at(written);
    EXPECT_GE(resumed, atPicture);
    // The sound may start up to five frames past the picture's place, but by the check above never
    // before it.
    EXPECT_LE(resumed, atPicture + 5);
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), (std::vector<std::string>{"stop", "close"}));
}

}  // namespace
}  // namespace halvera::playback::test
