// The Play button's caption after each kind of pause and resume.
#include <QPushButton>
#include <QTest>

#include "tests/ui/window_fixture.h"
#include "tests/support/run_state.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// One way to toggle the pause, with the captions it leaves on the Play button. The two ways write
// different texts, so each expectation belongs to its route.
struct CaptionCase {
    const char* name;
    bool withPlayButton;  // else Ctrl+P
    const char* afterPause;
    const char* afterResume;
};

// The caption names the state just entered: after pausing with the button it reads "Pause", after
// resuming "Play".
const CaptionCase kCaptionCases[] = {
    {"Play button", true, "Pause", "Play"},
    {"Ctrl+P", false, "||", ">"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CaptionCase. Failures then show the name instead of the raw bytes.
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }

class PlayCaptionTest : public WindowTest, public testing::WithParamInterface<CaptionCase> {
protected:
    // Both routes deliver their events before returning, so the tests can check state and caption
    // straight afterwards.
    void pressPlayPause(PlayerWindow& w, bool withPlayButton) {
        if (withPlayButton) {
            QTest::mouseClick(&button(w, Command::PlayButton), Qt::LeftButton);
        } else {
            QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        }
    }
};

TEST_P(PlayCaptionTest, PauseAndResumeSetTheirCaptions) {
    const CaptionCase& c = GetParam();
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    // The starting caption is the same for both cases. Resuming with the button brings it back,
    // while resuming with Ctrl+P leaves ">".
    EXPECT_EQ(button(w, Command::PlayButton).text(), "Play");

    pressPlayPause(w, c.withPlayButton);
    EXPECT_EQ(w.context().state(), PlayState::Paused);
    EXPECT_EQ(button(w, Command::PlayButton).text(), c.afterPause);

    pressPlayPause(w, c.withPlayButton);
    EXPECT_EQ(w.context().state(), PlayState::Playing);
    EXPECT_EQ(button(w, Command::PlayButton).text(), c.afterResume);
}

TEST_P(PlayCaptionTest, NothingInStepAndCaptionKeptByStop) {
    const CaptionCase& c = GetParam();
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    pressPlayPause(w, c.withPlayButton);
    ASSERT_EQ(w.context().state(), PlayState::Paused);

    // A step shows one frame and pauses again; the caption stays.
    w.context().stepFrame();
    EXPECT_TRUE(waitForState(PlayState::Paused));
    EXPECT_EQ(button(w, Command::PlayButton).text(), c.afterPause);

    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.context().state(), PlayState::Stopped);
    // With the button the stopped player still reads "Pause", with Ctrl+P "||".
    EXPECT_EQ(button(w, Command::PlayButton).text(), c.afterPause);

    // A press in Step does nothing. No loop runs now that could end the
    // step, so the press surely finds Step (a press racing a pending step
    // would find Paused as often as not).
    putRunIn(w.context().runState(), PlayState::Step);
    pressPlayPause(w, c.withPlayButton);
    EXPECT_EQ(w.context().state(), PlayState::Step);
    EXPECT_FALSE(w.context().hasVideoThread()) << "no run started";
    EXPECT_EQ(button(w, Command::PlayButton).text(), c.afterPause);
    // Puts back the state that fits a player without a video thread, before the window is torn
    // down.
    putRunIn(w.context().runState(), PlayState::Stopped);
}

TEST_P(PlayCaptionTest, PlaysAgainAfterStop) {
    const CaptionCase& c = GetParam();
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w.context().state(), PlayState::Stopped);
    EXPECT_FALSE(w.context().hasVideoThread());
    pressPlayPause(w, c.withPlayButton);
    // This needs a wait, unlike resuming from a pause: after a stop there is no video thread, so
    // the press has to start a new run.
    EXPECT_TRUE(waitForState(PlayState::Playing));
}

TEST_P(PlayCaptionTest, WithNothingOpenAsksForARecording) {
    const CaptionCase& c = GetParam();
    PlayerWindow& w = openWindow();
    int asked = 0;
    // An empty optional is the answer of a user who cancels the choice. The player must then stay
    // closed, and it must have asked just once.
    w.setRecordingChooser([&](QWidget&) {
        ++asked;
        return std::optional<QString>();
    });
    pressPlayPause(w, c.withPlayButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.context().state(), PlayState::Closed);
    EXPECT_FALSE(w.context().hasVideoThread());
}

INSTANTIATE_TEST_SUITE_P(Dispatches, PlayCaptionTest, testing::ValuesIn(kCaptionCases),
                         [](const testing::TestParamInfo<CaptionCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // the `name` field, with its space or plus sign, cannot serve. A full
                             // name ends in /PlayButton or /CtrlP.
                             return std::string(param.param.withPlayButton ? "PlayButton" : "CtrlP");
                         });

}  // namespace
}  // namespace halvera::ui::test
