// A single step asked for when no loop is left to carry it out: after the
// recording has played to its end, and after a recording that could not be
// opened. The state stays as it was, so Play works again as usual.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/playback/engine_fixture.h"
#include "tests/support/run_state.h"

namespace halvera::playback::test {
namespace {

struct StepCase {
    const char* name;
    std::function<std::string()> recording;
    PlayState endState;  // what the run left behind
};

const StepCase kStepCases[] = {
    {"AfterTheEnd", recordingEndingAtLastFrame, PlayState::Stopped},
    {"AfterAFailedOpen", [] { return std::string("/nonexistent/halvera/missing.ifv"); }, PlayState::Closed},
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class StepOutsideRunTest : public EngineTest, public testing::WithParamInterface<StepCase> {
protected:
    // Waits until the run's video loop has given up or reached the end.
    bool runOver(PlayState endState) {
        if (endState == PlayState::Stopped) return eventually([&] { return runEnded() && window.repaints() == 1; });
        return eventually([&] { return window.messages().size() == 1; });
    }
};

TEST_P(StepOutsideRunTest, StepKeepsTheStateAndPlayStartsAgain) {
    const StepCase& c = GetParam();
    context.setRecordingPath(c.recording());
    context.play();
    ASSERT_TRUE(runOver(c.endState));
    ASSERT_EQ(context.state(), c.endState);
    ASSERT_TRUE(context.hasVideoThread());  // the ended run is still held

    context.stepFrame();
    EXPECT_EQ(context.state(), c.endState);
    context.stepFrame();
    EXPECT_EQ(context.state(), c.endState);

    if (c.endState == PlayState::Stopped) {
        // As the Play button does in Stopped: release the ended run, play again.
        context.stop();
        context.play();
        EXPECT_TRUE(eventually([&] { return context.state() == PlayState::Playing; }));
        EXPECT_EQ(presenter.creates(), 2);
    }
}

TEST_F(StepOutsideRunTest, StepInsideARunStillSteps) {
    playHeld(patternRecording());
    for (const PlayState from : {PlayState::Playing, PlayState::Paused, PlayState::Step}) {
        putRunIn(context.runState(), from);
        context.stepFrame();
        EXPECT_EQ(context.state(), PlayState::Step) << static_cast<int>(from);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, StepOutsideRunTest, testing::ValuesIn(kStepCases),
                         [](const testing::TestParamInfo<StepCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvera::playback::test
