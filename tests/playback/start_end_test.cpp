// How a run begins and ends: the end of a recording, recordings that cannot
// be played, and a presenter that cannot be made.
#include <gtest/gtest.h>

#include "playback/playback_texts.h"
#include "tests/playback/engine_fixture.h"
#include "tests/playback/voice_recordings.h"
#include "tests/support/run_state.h"

namespace halvera::playback::test {
namespace {

// Plays recordings that end, cannot be opened, hold no video or get no presenter, and checks what
// the window, the presenter and the context are left with. Each test sets a path and calls play(),
// then waits with eventually(), because the loop works on its own thread. A run that is over keeps
// its thread until stop(), so what the loop left behind is read before that call and what stop()
// changes after it.
class StartEndTest : public EngineTest {};

TEST_F(StartEndTest, EndOfRecordingStopsAndClearsTheRun) {
    context.setRecordingPath(recordingEndingAtLastFrame());
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    // The repaint has a wait of its own: that the run counts as ended does not tell whether the
    // window has been asked yet.
    ASSERT_TRUE(eventually([&] { return window.repaints() == 1; }));
    EXPECT_EQ(presenter.shownPositions().size(), static_cast<std::size_t>(kPatternFrames));
    // The pictures start at 0 and lie 40 ms apart, so the hundredth is at 99 * 40 = 3960.
    EXPECT_EQ(presenter.shownPositions().back(), 3960);
    EXPECT_EQ(testClock.waitsOf(LoopWait::FramePacing).back(), 40u);  // the last frame's delta
    EXPECT_EQ(context.facts().durationMs, 0);
    EXPECT_EQ(context.facts().positionMs, 0);
    EXPECT_EQ(presenter.releases(), 1);
    EXPECT_FALSE(presenter.live());
    // The picture for snapshots outlives the run: 352 * 288 luma bytes and half as many for chroma
    // make 152,064.
    EXPECT_EQ(context.frameImage().frameImageBytes(), 152'064);
    EXPECT_TRUE(context.hasVideoThread());  // held until stop
    context.stop();
    EXPECT_FALSE(context.hasVideoThread());
    EXPECT_FALSE(context.hasAudioThread());
    EXPECT_EQ(context.state(), PlayState::Stopped);
}

TEST_F(StartEndTest, PlayAfterTheEndNeedsAStopFirst) {
    context.setRecordingPath(recordingEndingAtLastFrame());
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));
    context.play();  // the ended thread is still held: nothing happens
    EXPECT_EQ(presenter.creates(), 1);
    context.stop();
    context.play();
    // Only a new run makes a second presenter, so the count tells that play() worked this time.
    ASSERT_TRUE(eventually([&] { return presenter.creates() == 2; }));
}

TEST_F(StartEndTest, UnopenableFileShowsItsMessage) {
    const std::string path = "/nonexistent/halvera/missing.ifv";
    context.setRecordingPath(path);
    context.play();
    ASSERT_TRUE(eventually([&] { return window.messages().size() == 1; }));
    const ShownMessage message = window.messages().front();
    // The whole text is compared, tabs and line breaks included, so any change to the message has
    // to be made here too.
    EXPECT_EQ(message.text, "Unkown file format! The file path: \r\n\r\n\t\"/nonexistent/halvera/missing.ifv\"\t\t\r\n");
    EXPECT_EQ(message.caption, "Failed to load file!");
    EXPECT_EQ(message.icon, MessageIcon::Information);
    EXPECT_EQ(presenter.creates(), 0);
    EXPECT_EQ(window.repaints(), 0);
}

TEST_F(StartEndTest, UnopenableFileLeavesTheStateAlone) {
    context.setRecordingPath("/nonexistent/halvera/missing.ifv");
    context.play();
    ASSERT_TRUE(eventually([&] { return window.messages().size() == 1; }));
    EXPECT_EQ(context.state(), PlayState::Closed);
    // The window is fitted to a picture's size, and this run never got as far as one.
    EXPECT_TRUE(window.fits().empty());
}

TEST_F(StartEndTest, RecordingWithoutVideoShowsItsNotice) {
    context.setRecordingPath(recordingWithoutVideo());
    context.play();
    ASSERT_TRUE(eventually([&] { return window.messages().size() == 1; }));
    const ShownMessage message = window.messages().front();
    EXPECT_EQ(message.text, "This File Do Not Have Any Video Frame !\n");
    EXPECT_EQ(message.caption, "Notice");
    EXPECT_EQ(message.icon, MessageIcon::Information);
    EXPECT_EQ(presenter.creates(), 0);
    EXPECT_EQ(context.state(), PlayState::Closed);
}

TEST_F(StartEndTest, PresenterThatCannotBeMadeEndsTheRunSilently) {
    presenter.failCreate(true);
    putRunIn(context.runState(), PlayState::Paused);  // a state that neither the loop nor stop would set here
    context.setRecordingPath(patternRecording());
    context.play();
    // The failed attempt counts in creates() too, so 1 means that the loop has got to the
    // presenter.
    ASSERT_TRUE(eventually([&] { return presenter.creates() == 1; }));
    // The loop ends by itself: it closes the recording, with no stop asked.
    ASSERT_TRUE(eventually([&] { return !fileIsOpen(context.recordingPath()); })) << "the thread ends by itself";
    // Read before stop(), which would set Stopped because the run's thread is still held.
    EXPECT_EQ(context.state(), PlayState::Paused) << "the state is left unchanged";
    EXPECT_TRUE(context.hasVideoThread()) << "held until stop";
    context.stop();
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(presenter.presentCount(), 0u);
    EXPECT_EQ(window.repaints(), 0);
}

// The sound waits for the run's time line while it is coming; every run
// says when it has begun or will not come, so that no sound waits in vain.
struct RunBeginning {
    const char* name;
    // A plain function pointer: the recording is made when the test runs, and a lambda fits only
    // if it captures nothing.
    std::string (*recording)();
    bool presenterFails;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const RunBeginning& run, std::ostream* out) { *out << run.name; }

class TimeLineComingTest : public EngineTest, public ::testing::WithParamInterface<RunBeginning> {};

TEST_P(TimeLineComingTest, ThePlayingRunSaysWhenItsTimeLineBeginsOrWillNotCome) {
    // Set before play(), since the loop may make its presenter at any moment after it.
    presenter.failCreate(GetParam().presenterFails);
    context.setRecordingPath(GetParam().recording());
    context.play();
    // An EXPECT, so that stop() still ends the run when the wait times out.
    EXPECT_TRUE(eventually([&] { return !context.timeLineComing(); })) << GetParam().name;
    context.stop();
    EXPECT_FALSE(context.timeLineComing());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, TimeLineComingTest,
    ::testing::Values(RunBeginning{"Plays", patternRecording, false},
                      RunBeginning{"CannotBeOpened", [] { return std::string("/nonexistent/halvera/missing.ifv"); },
                                   false},
                      RunBeginning{"HasNoVideo", recordingWithoutVideo, false},
                      RunBeginning{"HasNoPresenter", patternRecording, true}),
    [](const ::testing::TestParamInfo<RunBeginning>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvera::playback::test
