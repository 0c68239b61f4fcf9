// Faults during a run: Stop, Close, Open another file and closing the
// window at every point of a run, and a recording truncated or deleted while
// it plays. Nothing deadlocks, both threads are always joined, the
// presenter and the audio output are released as often as they were taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "tests/playback/recording_window.h"
#include "tests/reliability/checking_sink.h"
#include "tests/reliability/engine_rig.h"
#include "tests/reliability/reliability_recordings.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::reliability {
namespace {

namespace fs = std::filesystem;
using playback::PlayState;

// 4 s of 64x64 at 25 frames/s with a tone, segments of 25 frames.
const std::string& longerRecording() {
    // Built on the first call and shared by later ones, so the file must stay as written: a test
    // that cuts or deletes it works on a copy.
    static const std::string path = [] {
        recmaker::RecordingPlan plan;
        plan.width = plan.height = 64;
        plan.framesPerSegment = 25;
        return writeScratch("longer.ifv", recmaker::planRecording(plan, tinyUnits(), toneFrames(99))).string();
    }();
    return path;
}
// 0.4 s: ten pictures, the last at 360 ms, then the wait for more frames.
const std::string& shortRecording() {
    static const std::string path = writeScratch("short.ifv", smallRecording()).string();
    return path;
}
// The same with its end 5 s after the last picture: the run waits there.
const std::string& tailRecording() {
    static const std::string path = [] {
        recmaker::Recording recording = smallRecording();
        // Only the end moves. Ten shown pictures then mean a run with nothing left to show that
        // has not yet reached its end.
        recording.segments.back().endTime = 5'000;
        return writeScratch("tail.ifv", recording).string();
    }();
    return path;
}
// The same, ending at its last picture: the run ends by itself after it.
const std::string& endingRecording() {
    static const std::string path = [] {
        recmaker::Recording recording = smallRecording();
        recording.segments.back().endTime = recording.segments.back().video.back().timeStamp;
        return writeScratch("ending.ifv", recording).string();
    }();
    return path;
}

// Members are built in order and destroyed in reverse: the context comes last because it is given
// the window, presenter, clock and audio loop, and so goes before them.
class Rig {
public:
    Rig() { recorder.watchPosition(context.get()); }
    ~Rig() {
        // Null once CloseWindow has destroyed the context.
        if (context) context->closeRecording();
    }
    void play(const std::string& path) {
        context->setRecordingPath(path);
        context->play();
    }
    std::size_t shown() const { return recorder.shownPositions().size(); }

    playback::test::RecordingWindow window;
    playback::test::RecordingPresenter recorder;
    GatePresenter presenter{recorder};
    CountingClock clock;
    CheckingSink sink;
    playback::AudioLoop loop{sink};
    // Made without a clock, so the clock never learns the audio thread: `emptyReads` counts the
    // waits of both loops together and `audioEmptyReads` stays 0.
    WatchedAudioLoop audio{loop};
    std::unique_ptr<playback::PlaybackContext> context =
        std::make_unique<playback::PlaybackContext>(window, presenter, &clock, &audio);
};

enum class Point { StartUp, WindowFit, Paused, Step, EndOfRecordingWait, AtTheEnd };
enum class Action { Stop, Close, OpenAnother, CloseWindow };

const char* nameOf(Point point) {
    // Indexed by the enum's value, so the names must keep the order of `Point`, and a new point
    // needs its name here.
    static const char* names[] = {"StartUp", "WindowFit", "Paused", "Step", "EndOfRecordingWait", "AtTheEnd"};
    return names[static_cast<int>(point)];
}
const char* nameOf(Action action) {
    static const char* names[] = {"Stop", "Close", "OpenAnother", "CloseWindow"};
    return names[static_cast<int>(action)];
}

// Brings a new run to `point`.
void reach(Rig& rig, Point point) {
    auto& context = *rig.context;
    switch (point) {
        case Point::StartUp:
            rig.play(longerRecording());
            // Returns without waiting, so the action meets the threads wherever their start-up has
            // got to.
            return;
        case Point::WindowFit:
            // The hold must be set before play, as `create` looks at it once, on entry. The action
            // itself frees the video loop by dropping the run flag. The hold is spent by then, so
            // the second run of OpenAnother passes straight through.
            rig.presenter.holdCreate(&context);
            rig.play(longerRecording());
            ASSERT_TRUE(eventually([&] { return rig.presenter.inCreate(); }));
            ASSERT_EQ(rig.window.fits().size(), 1u);
            return;
        case Point::Paused:
        case Point::Step: {
            rig.play(longerRecording());
            ASSERT_TRUE(eventually([&] { return rig.shown() >= 3; }));
            context.togglePause();
            ASSERT_EQ(context.state(), PlayState::Paused);
            // Counted after the pause has taken effect. One further present may already have been
            // under way, so two are needed to show that the video loop keeps presenting while
            // paused.
            const std::size_t presents = rig.recorder.presentCount();
            ASSERT_TRUE(eventually([&] { return rig.recorder.presentCount() >= presents + 2; })) << "the pause shows";
            // Nothing waits for the step to finish, so the action may meet it at any stage.
            if (point == Point::Step) context.stepFrame();
            return;
        }
        case Point::EndOfRecordingWait:
            rig.play(tailRecording());
            ASSERT_TRUE(eventually([&] { return rig.shown() == 10; }));
            return;
        case Point::AtTheEnd:
            rig.play(endingRecording());
            ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Stopped; }));
            // The run stopped itself, yet its thread object is still held: the action has to join
            // a thread whose work is over.
            ASSERT_TRUE(context.hasVideoThread()) << "the ended thread stays held until stop";
            return;
    }
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this function, so the
// test has to ask HasFatalFailure after the call, as it does after `reach`.
void perform(Rig& rig, Action action) {
    switch (action) {
        case Action::Stop:
            rig.context->stop();
            EXPECT_EQ(rig.context->state(), PlayState::Stopped);
            return;
        case Action::Close:
            rig.context->closeRecording();
            EXPECT_EQ(rig.context->state(), PlayState::Closed);
            return;
        case Action::OpenAnother: {
            rig.context->closeRecording();
            // Read after the close, so pictures of the first run cannot pass for the second's. The
            // recorder's count runs on across runs: after 3 pictures, the other recording must
            // bring a fourth.
            const std::size_t before = rig.shown();
            rig.play(shortRecording());
            ASSERT_TRUE(eventually([&] { return rig.shown() > before; })) << "the other recording plays";
            rig.context->closeRecording();
            return;
        }
        case Action::CloseWindow:
            // No stop or close comes first: the destructor alone has to end the run. The pointer
            // is null from here on.
            rig.context.reset();
            return;
    }
}

class ActionDuringRun : public ::testing::TestWithParam<std::tuple<Point, Action>> {};

TEST_P(ActionDuringRun, JoinsBothThreadsAndReleasesEverything) {
    const auto [point, action] = GetParam();
    Rig rig;
    reach(rig, point);
    if (HasFatalFailure()) return;
    perform(rig, action);
    if (HasFatalFailure()) return;

    if (rig.context) {
        EXPECT_FALSE(rig.context->hasVideoThread());
        EXPECT_FALSE(rig.context->hasAudioThread());
    }
    // Compared with each other, not with a fixed number, since OpenAnother plays twice and an
    // early action may come before an audio loop has begun.
    EXPECT_EQ(rig.audio.begun.load(), rig.audio.ended.load()) << "every audio loop has ended";
    EXPECT_EQ(rig.recorder.creates(), rig.recorder.releases());
    EXPECT_TRUE(rig.sink.balanced()) << rig.sink.opens << " opens, " << rig.sink.closes << " closes, "
                                     << rig.sink.misordered << " out of order";
    EXPECT_TRUE(rig.window.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryPoint, ActionDuringRun,
    ::testing::Combine(::testing::Values(Point::StartUp, Point::WindowFit, Point::Paused, Point::Step,
                                         Point::EndOfRecordingWait, Point::AtTheEnd),
                       ::testing::Values(Action::Stop, Action::Close, Action::OpenAnother, Action::CloseWindow)),
    [](const ::testing::TestParamInfo<std::tuple<Point, Action>>& param) {
        // Gives names such as "Stop_at_Paused". GoogleTest wants them unique and made of letters,
        // digits and underscores.
        return std::string(nameOf(std::get<1>(param.param))) + "_at_" + nameOf(std::get<0>(param.param));
    });

// ---- The file changes under a run. ----

fs::path copyOf(const std::string& path, const std::string& name) {
    const fs::path copy = scratchFile(name);
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    return copy;
}

bool increasing(const std::vector<std::int32_t>& positions) {
    // Strictly increasing: 0, 80, 40 fails as unsorted and 0, 40, 40 as a repeat. An empty list
    // passes.
    return std::is_sorted(positions.begin(), positions.end()) &&
           std::adjacent_find(positions.begin(), positions.end()) == positions.end();
}

// The parameter is the share of the file that is kept.
class TruncatedWhilePlaying : public ::testing::TestWithParam<double> {};

TEST_P(TruncatedWhilePlaying, TheRunGoesOnWithWhatItCanReadAndWaitsWithoutSpinning) {
    const fs::path path = copyOf(longerRecording(), "truncated.ifv");
    Rig rig;
    rig.play(path.string());
    // Five pictures prove that the run has opened the file and is reading before the cut.
    ASSERT_TRUE(eventually([&] { return rig.shown() >= 5; }));
    fs::resize_file(path, static_cast<std::uintmax_t>(double(fs::file_size(path)) * GetParam()));

    // Out of frames the loops wait between reads: the waits keep coming.
    const int idleFrom = rig.clock.emptyReads;
    ASSERT_TRUE(eventually([&] { return rig.clock.emptyReads >= idleFrom + 40; }));
    EXPECT_TRUE(rig.context->hasVideoThread());
    const std::vector<std::int32_t> shown = rig.recorder.shownPositions();
    EXPECT_LT(shown.size(), 100u) << "frames past the cut are not shown";
    EXPECT_TRUE(increasing(shown));

    rig.context->stop();
    EXPECT_FALSE(rig.context->hasVideoThread());
    EXPECT_FALSE(rig.context->hasAudioThread());
    EXPECT_TRUE(rig.sink.balanced());
    EXPECT_EQ(rig.recorder.creates(), rig.recorder.releases());
    EXPECT_TRUE(rig.window.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Cuts, TruncatedWhilePlaying, ::testing::Values(0.0, 0.3, 0.7),
                         [](const ::testing::TestParamInfo<double>& param) {
                             // The cast drops the fraction: 0.3 gives "to_30_percent", while a
                             // value such as 0.29 would come out as 28.
                             return "to_" + std::to_string(static_cast<int>(param.param * 100)) + "_percent";
                         });

TEST(DeletedWhilePlaying, TheRunPlaysToTheEndAndTheNextPlayCannotOpenIt) {
    const fs::path path = copyOf(shortRecording(), "deleted.ifv");
    Rig rig;
    rig.play(path.string());
    ASSERT_TRUE(eventually([&] { return rig.shown() >= 2; }));
    fs::remove(path);
    ASSERT_TRUE(eventually([&] { return rig.shown() == 10; })) << "the open handles still read the file";
    EXPECT_TRUE(increasing(rig.recorder.shownPositions()));
    // Stop joins the first run but the path stays set, so the play below tries the deleted file
    // again.
    rig.context->stop();
    EXPECT_TRUE(rig.window.messages().empty());

    rig.context->play();
    ASSERT_TRUE(eventually([&] { return !rig.window.messages().empty(); }));
    rig.context->stop();
    // Counted after stop has joined the threads, when neither loop can add a second box.
    EXPECT_EQ(rig.window.messages().size(), 1u) << "one failure, one box";
    EXPECT_FALSE(rig.context->hasVideoThread());
    EXPECT_FALSE(rig.context->hasAudioThread());
    EXPECT_TRUE(rig.sink.balanced());
    EXPECT_EQ(rig.recorder.creates(), rig.recorder.releases());
}

}  // namespace
}  // namespace halvera::reliability
