// What the logging categories say, asked for as a user would with
// QT_LOGGING_RULES: a run's start, a seek and where it landed, the end of
// the frames, and the sound starting in step with the first picture and
// starting over when the picture stalls; and nothing at all while the
// categories are off.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/playback/virtual_sound_run.h"
#include "tests/playback/engine_fixture.h"
#include "tests/playback/voice_recordings.h"
#include "tests/support/run_state.h"
#include "tests/support/context_access.h"

namespace halvera::playback::test {
namespace {

// Collects the lines of the halvera.* categories while it lives; `on`
// turns their debug lines on as QT_LOGGING_RULES would.
class LogLines {
public:
    explicit LogLines(bool on) {
        QLoggingCategory::setFilterRules(on ? QStringLiteral("halvera.*.debug=true")
                                            : QStringLiteral("halvera.*.debug=false"));
        current() = this;
        previous_ = qInstallMessageHandler(&LogLines::take);
    }
    ~LogLines() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    std::vector<std::string> lines() const {
        const std::lock_guard hold(mutex_);
        return lines_;
    }
    bool has(const std::string& text) const {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static std::atomic<LogLines*>& current() {
        static std::atomic<LogLines*> lines{nullptr};
        return lines;
    }
    static void take(QtMsgType, const QMessageLogContext& context, const QString& message) {
        LogLines* self = current();
        const std::string category = context.category != nullptr ? context.category : "";
        if (self == nullptr || category.rfind("halvera.", 0) != 0) return;
        const std::lock_guard hold(self->mutex_);
        self->lines_.push_back(category + ": " + message.toStdString());
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Where play leaves the audio loop's side of a run: Playing, its flag up.
void startAsPlayDoes(PlaybackContext& context) {
    putRunIn(context.runState(), PlayState::Playing);
    PlaybackContextAccess::setAudioRunFlag(context, true);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

class LogLinesTest : public EngineTest {};

TEST_F(LogLinesTest, ARunAndASeekSayWhereTheyLanded) {
    const LogLines log(true);
    playHeld(patternRecording());
    context.requestSeek(1'020);
    ASSERT_TRUE(testClock.passOneFrame());
    ASSERT_TRUE(eventually([&] { return log.has("the seek landed"); })) << joined(log.lines());
    EXPECT_TRUE(log.has("halvera.playback: a run of " + context.recordingPath() + " starts")) << joined(log.lines());
    EXPECT_TRUE(log.has("halvera.video: the time line begins at 0 ms")) << joined(log.lines());
    EXPECT_TRUE(log.has("halvera.playback: seek asked for: 1020 ms")) << joined(log.lines());
    EXPECT_TRUE(log.has("halvera.video: the seek landed on the picture at 1040 ms")) << joined(log.lines());
    context.stop();  // no loop logs while the lines are put away
}

TEST_F(LogLinesTest, ARunThatPlaysToItsEndSaysOnceThatTheFramesEnd) {
    const LogLines log(true);
    playHeld(patternRecording());  // the tail runs on past the last frame to the duration
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "halvera.video: the frames end"), 1) << joined(lines);
    EXPECT_FALSE(log.has("could not be read")) << joined(lines);
}

TEST_F(LogLinesTest, NothingIsSaidWhileTheCategoriesAreOff) {
    const LogLines log(false);
    playHeld(patternRecording());
    context.requestSeek(1'020);
    ASSERT_TRUE(testClock.passOneFrame());
    context.stop();
    EXPECT_TRUE(log.lines().empty()) << joined(log.lines());
}

// The sound in virtual time: it starts with the first picture, then the
// picture stalls for half a second and the sound starts over, saying why.
TEST(SoundLogLinesTest, TheSoundSaysWhenItStartsAndWhyItStartsOver) {
    const LogLines log(true);
    VirtualSoundRun run;
    VirtualClock& clock = run.clock;
    PlaybackContext* const context = run.context;
    startAsPlayDoes(*context);
    PlaybackContextAccess::expectTimeLine(*context);
    clock.startPicture(0, 60);
    clock.script.push_back({3'000, [&] { clock.pausePicture(); }});
    clock.script.push_back({3'600, [&] { clock.startPicture(context->facts().positionMs + kFrameMs, 0); }});
    clock.script.push_back({6'000, [] {}});
    run.loop.run(*context, recordingWithNumberedVoice());

    EXPECT_TRUE(log.has("halvera.sound: the sound waits to start in step: the run starts")) << joined(log.lines());
    EXPECT_TRUE(log.has("halvera.sound: the sound starts at 0 ms following the picture")) << joined(log.lines());
    EXPECT_TRUE(log.has("halvera.sound: the sound waits to start in step: sound and picture drifted apart"))
        << joined(log.lines());
    EXPECT_TRUE(log.has("(smoothed), beyond 120 ms")) << joined(log.lines());
}

// The device takes nothing for 1.5 s, as a sound server that hangs.
TEST(SoundLogLinesTest, ADeviceThatStallsIsSaidToHaveStalledAndForHowLong) {
    const LogLines log(true);
    VirtualSoundRun run;
    run.device.stall(kVirtualStartMs + 2'000, kVirtualStartMs + 3'500);
    startAsPlayDoes(*run.context);
    run.clock.startPicture(0, 0);
    run.clock.script.push_back({5'000, [] {}});
    run.loop.run(*run.context, recordingWithNumberedVoice());

    const std::vector<std::string> lines = log.lines();
    const auto stalled = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("halvera.sound: the device stalled: it took nothing for ");
    });
    ASSERT_NE(stalled, lines.end()) << joined(lines);
    const int stalledMs = std::stoi(stalled->substr(stalled->find("for ") + 4));
    EXPECT_GE(stalledMs, 1'400) << *stalled;
    EXPECT_LE(stalledMs, 1'600) << *stalled;
    EXPECT_FALSE(log.has("an underrun")) << "the device held sound all along";
}

// The virtual clock, but one wait of the loop's ends half a second late,
// as on a machine too busy to wake the loop: the device plays on meanwhile.
class LateWakeClock final : public LoopClock {
public:
    LateWakeClock(VirtualClock& inner, std::uint32_t lateAtMs) : inner_(inner), lateAtMs_(lateAtMs) {}
    std::uint32_t tickMs() override { return inner_.tickMs(); }
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
              const WaitCutShort& cutShort) override {
        inner_.wait(kind, fromTick, ms, waker, cutShort);
        if (late_ || inner_.nowMs() < lateAtMs_) return;
        late_ = true;
        for (int step = 0; step < 100; ++step) inner_.wait(kind, inner_.tickMs(), 5, waker, cutShort);
    }

private:
    VirtualClock& inner_;
    std::uint32_t lateAtMs_;
    bool late_ = false;
};

TEST(SoundLogLinesTest, ADeviceLeftDryByALateWakeUpIsSaidToUnderrun) {
    const LogLines log(true);
    VirtualDevice device(1.0);
    PlaybackContext* context = nullptr;
    VirtualClock virtualClock{context, device};
    LateWakeClock clock{virtualClock, 2'000};
    RecordingWindow window;
    RecordingPresenter presenter;
    AudioLoop loop{device};
    PlaybackContext ownContext{window, presenter, &clock, &loop};
    context = &ownContext;
    startAsPlayDoes(*context);
    virtualClock.script.push_back({4'000, [] {}});
    loop.run(*context, recordingWithNumberedVoice());

    EXPECT_TRUE(log.has("halvera.sound: an underrun: the device ran dry for about ")) << joined(log.lines());
    EXPECT_GT(device.underruns, 0) << "the device itself found its queue short";
    EXPECT_FALSE(log.has("the device stalled")) << "the loop was late, not the device";
}

}  // namespace
}  // namespace halvera::playback::test
