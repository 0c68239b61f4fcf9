// The play states as a table: what each operation makes of each state, with
// and without a run held. The loop of a held run stands still in the wait
// of its first frame while the table is checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "playback/rate_control.h"
#include "tests/playback/engine_fixture.h"
#include "tests/support/run_state.h"
#include "tests/support/context_access.h"

namespace halvera::playback::test {
namespace {

using Operation = std::function<void(PlaybackContext&)>;

// Checks the play states, the rate commands and the jumps row by row: a row gives the start, the
// operation and the result expected. Where a run is needed, playHeld() starts one and leaves its
// loop standing in a wait, so that only the operation under test changes anything. putRunIn() then
// forces the starting state; it has to come after playHeld(), because the loop sets Playing as it
// begins. The rate and jump tests keep one held run for their whole table.
struct Transition {
    std::string name;
    // True starts a held run before the state is forced; false leaves the context without a
    // thread, which changes what stop() and stepFrame() do.
    bool runHeld;
    PlayState from;
    Operation operation;
    PlayState to;
};

// The loop in transitionTable() makes four rows from each entry, so a state left out here goes
// untested for stop and closeRecording.
const PlayState kEveryState[] = {PlayState::Closed, PlayState::Stopped, PlayState::Playing, PlayState::Paused,
                                 PlayState::Step};

// These wrappers let a row hold the call as an Operation and read like the method it runs.
void togglePause(PlaybackContext& c) { c.togglePause(); }
void stepFrame(PlaybackContext& c) { c.stepFrame(); }
void stop(PlaybackContext& c) { c.stop(); }
void closeRecording(PlaybackContext& c) { c.closeRecording(); }

// Nine rows written out and four for each of the five states: 29 in all.
std::vector<Transition> transitionTable() {
    std::vector<Transition> table = {
        {"togglePause", true, PlayState::Playing, togglePause, PlayState::Paused},
        {"togglePause", true, PlayState::Paused, togglePause, PlayState::Playing},
        {"togglePause", true, PlayState::Stopped, togglePause, PlayState::Stopped},
        {"togglePause", true, PlayState::Step, togglePause, PlayState::Step},
        {"togglePause", false, PlayState::Closed, togglePause, PlayState::Closed},
        {"togglePause", false, PlayState::Stopped, togglePause, PlayState::Stopped},
        {"stepFrame", false, PlayState::Stopped, stepFrame, PlayState::Stopped},
        {"stop", false, PlayState::Closed, stop, PlayState::Closed},
        {"stop", false, PlayState::Stopped, stop, PlayState::Stopped},
    };
    for (const PlayState from : kEveryState) {
        // Only a run that is Playing, Paused or stepping steps; an ended run
        // (Stopped) or one that never started (Closed) has no loop to step.
        const bool steps = from == PlayState::Playing || from == PlayState::Paused || from == PlayState::Step;
        table.push_back({"stepFrame", true, from, stepFrame, steps ? PlayState::Step : from});
        // With a run held, stop() ends in Stopped from any of these states, even Closed; without
        // one it leaves the state alone.
        table.push_back({"stop", true, from, stop, PlayState::Stopped});
        table.push_back({"closeRecording", true, from, closeRecording, PlayState::Closed});
        table.push_back({"closeRecording", false, from, closeRecording, PlayState::Closed});
    }
    return table;
}

class StateTableTest : public EngineTest {};

TEST_F(StateTableTest, EveryTransition) {
    for (const Transition& row : transitionTable()) {
        // Names the row in each failure, as the check below is an EXPECT and the table goes on
        // after it.
        SCOPED_TRACE(row.name + (row.runHeld ? " with a run from " : " without a run from ") +
                     std::to_string(static_cast<int>(row.from)));
        if (row.runHeld) playHeld(patternRecording());
        putRunIn(context.runState(), row.from);
        row.operation(context);
        EXPECT_EQ(context.state(), row.to);
        // The run is stopped before the clock is released; the other way round the loop would go
        // on playing in the state forced on it.
        context.stop();
        testClock.release();
    }
}

TEST_F(StateTableTest, PlayLeavesTheStateToTheLoop) {
    // Held before play(), so that the loop cannot get past its first wait before the checks.
    testClock.hold();
    putRunIn(context.runState(), PlayState::Stopped);
    context.setRecordingPath(patternRecording());
    context.play();
    // The loop may or may not have begun here, so Stopped and Playing are both right; what must
    // not appear is a state play() made up.
    EXPECT_NE(context.state(), PlayState::Paused);
    // Once the loop stands in its first wait it has set Playing, and the state can be checked
    // exactly.
    ASSERT_TRUE(testClock.waitUntilHeld());
    EXPECT_EQ(context.state(), PlayState::Playing);
}

TEST_F(StateTableTest, StopWithoutARunOnlyResetsTheSlider) {
    putRunIn(context.runState(), PlayState::Paused);
    context.stop();
    // With no thread to end, even a forced Paused stays.
    EXPECT_EQ(context.state(), PlayState::Paused);
    EXPECT_EQ(window.sliderPositions(), std::vector<int>{0});
}

TEST_F(StateTableTest, CloseForgetsTheRecordingAndLeavesFullScreen) {
    playHeld(patternRecording());
    context.closeRecording();
    EXPECT_TRUE(context.recordingPath().empty());
    EXPECT_EQ(context.state(), PlayState::Closed);
    EXPECT_FALSE(context.hasVideoThread());
    EXPECT_EQ(window.fullScreenLeaves(), 1);
    EXPECT_EQ(window.sliderPositions().back(), 0);
}

using RateOperation = std::function<void(PlaybackContext&)>;

struct RateRow {
    std::string name;
    // Set before the operation only in the test that plays; the other test leaves it out, as no
    // rate command may take effect there.
    double startRate;
    RateOperation operation;
    double rate;
};

// One step is 1/8: from 1 the rate goes to 1.125 or 0.875, and steps stop at 8 and 1/8. slower()
// and faster() halve and double instead, and at those same limits they go back to 1.
std::vector<RateRow> rateTable() {
    return {
        {"Rate Increase from 1", 1.0, [](PlaybackContext& c) { c.adjustRate(kRateStep); }, 1.125},
        {"Rate Increase at 8", 8.0, [](PlaybackContext& c) { c.adjustRate(kRateStep); }, 8.0},
        {"Rate Decrease at 1/8", 0.125, [](PlaybackContext& c) { c.adjustRate(-kRateStep); }, 0.125},
        {"Rate Decrease from 1", 1.0, [](PlaybackContext& c) { c.adjustRate(-kRateStep); }, 0.875},
        {"Slow at 1/8", 0.125, [](PlaybackContext& c) { c.slower(); }, 1.0},
        {"Slow from 1", 1.0, [](PlaybackContext& c) { c.slower(); }, 0.5},
        {"Fast at 8", 8.0, [](PlaybackContext& c) { c.faster(); }, 1.0},
        {"Fast from 1", 1.0, [](PlaybackContext& c) { c.faster(); }, 2.0},
        {"Rate 1/8", 1.0, [](PlaybackContext& c) { c.setRate(0.125); }, 0.125},
        {"Rate 8", 1.0, [](PlaybackContext& c) { c.setRate(8.0); }, 8.0},
    };
}

TEST_F(StateTableTest, RateCommandsWhilePlaying) {
    playHeld(patternRecording());
    for (const RateRow& row : rateTable()) {
        SCOPED_TRACE(row.name);
        // Each row sets its own start, so no row depends on the one before.
        context.setRate(row.startRate);
        row.operation(context);
        // Exact comparison works because these rates are multiples of 1/8, which a double holds
        // without rounding.
        EXPECT_EQ(context.facts().rate, row.rate);
        // The delay is the inverse of the rate: at 2.0 each wait is halved, at 0.5 doubled.
        EXPECT_EQ(context.delayFactor(), 1.0 / row.rate);
    }
}

TEST_F(StateTableTest, RateAndJumpCommandsDoNothingUnlessPlaying) {
    playHeld(patternRecording());
    for (const PlayState state : {PlayState::Paused, PlayState::Stopped, PlayState::Step}) {
        putRunIn(context.runState(), state);
        for (const RateRow& row : rateTable()) {
            SCOPED_TRACE(row.name + " in state " + std::to_string(static_cast<int>(state)));
            row.operation(context);
            // The held run began at rate 1.0, so any command that took effect would show here,
            // such as the row that sets 8.
            EXPECT_EQ(context.facts().rate, 1.0);
        }
        context.jumpPrevious();
        context.jumpNext();
        // Both readers are checked, since a jump posts to each of them.
        EXPECT_FALSE(context.videoSeek().pending());
        EXPECT_FALSE(context.audioSeek().pending());
    }
}

TEST_F(StateTableTest, RateOtherThanOneSilencesTheSoundUntilTheRateIsOneAgain) {
    playHeld(patternRecording());
    context.setRate(1.0);
    EXPECT_TRUE(context.audioRuns());
    context.setRate(2.0);
    EXPECT_FALSE(context.audioRuns());
    context.setRate(0.5);
    EXPECT_FALSE(context.audioRuns());
    context.setRate(1.0);
    EXPECT_TRUE(context.audioRuns());
    // The sound is silenced by a flag, not by ending its thread, so the thread is there to go on
    // with.
    EXPECT_TRUE(context.hasAudioThread());
    EXPECT_TRUE(context.videoRuns());
}

struct JumpPost {
    std::int32_t positionMs;
    bool next;
    std::int32_t posted;
};

// A tenth of 4000 ms is 400. The position is rounded down to its tenth and moved by one: 2050 lies
// in tenth 5, so back gives 4 * 400 = 1600 and next 6 * 400 = 2400. From 3960, in tenth 9, next
// gives 4000.
TEST_F(StateTableTest, JumpsPostTenthsOfTheDuration) {
    playHeld(patternRecording());  // duration 4000 ms
    const std::vector<JumpPost> table = {
        {0, false, -400},  // before the start: the readers find nothing and go on
        {500, false, 1},   // the start, posted as 1
        {2050, false, 1600},
        {0, true, 400},
        {2050, true, 2400},
        {3960, true, 4000},  // never beyond the duration
    };
    for (const JumpPost& row : table) {
        SCOPED_TRACE(std::to_string(row.positionMs) + (row.next ? " next" : " previous"));
        // The held loop does not move the position, so the jump starts from exactly this place.
        context.setPosition(row.positionMs);
        row.next ? context.jumpNext() : context.jumpPrevious();
        // Picture and sound must be sent to the same place, or they would go on apart.
        EXPECT_EQ(postedAsDesigned(context.videoSeek().take()), row.posted);
        EXPECT_EQ(postedAsDesigned(context.audioSeek().take()), row.posted);
    }
}

}  // namespace
}  // namespace halvera::playback::test
