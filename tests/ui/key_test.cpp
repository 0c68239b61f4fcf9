// Keys as the user presses them on the real window: every accelerator
// reaches its command, the filtered keys do nothing.
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "tests/ui/window_fixture.h"

namespace halvera::ui::test {
namespace {

// One key press and the single command it must cause; the name only labels a failure.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Command command;
};

// Several keys differ only in their modifiers: 2 doubles the rate and Ctrl+2 halves it, S saves
// the view and Ctrl+S stops. Signs typed with Shift, such as } and <, carry that modifier here as
// they would from a keyboard. A new accelerator must keep its pair of key and modifiers unique.
const KeyCase kAccelerators[] = {
    {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, Command::Open},
    {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, Command::Close},
    {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, Command::PlayPause},
    {"Space", Qt::Key_Space, Qt::NoModifier, Command::Step},
    {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, Command::Prev},
    {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, Command::Next},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, Command::Stop},
    {"Ctrl+M", Qt::Key_M, Qt::ControlModifier, Command::Mute},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, Command::Snapshot},
    {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, Command::TopMost},
    {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, Command::FullScreen},
    {"Ctrl+I", Qt::Key_I, Qt::ControlModifier, Command::RateIncrease},
    {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, Command::RateDecrease},
    {"1", Qt::Key_1, Qt::NoModifier, Command::RateNormal},
    {"Ctrl+8", Qt::Key_8, Qt::ControlModifier, Command::RateEighth},
    {"Ctrl+4", Qt::Key_4, Qt::ControlModifier, Command::RateQuarter},
    {"Ctrl+2", Qt::Key_2, Qt::ControlModifier, Command::RateHalf},
    {"2", Qt::Key_2, Qt::NoModifier, Command::RateDouble},
    {"4", Qt::Key_4, Qt::NoModifier, Command::RateFourfold},
    {"8", Qt::Key_8, Qt::NoModifier, Command::RateEightfold},
    {"Esc", Qt::Key_Escape, Qt::NoModifier, Command::LeaveFullScreen},
    {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, Command::SwitchLanguage},
    // The review menu's keys.
    {"Alt+=", Qt::Key_Equal, Qt::AltModifier, Command::ZoomIn},
    {"Alt+-", Qt::Key_Minus, Qt::AltModifier, Command::ZoomOut},
    {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier, Command::WholePicture},
    {"Shift+A", Qt::Key_A, Qt::ShiftModifier, Command::StretchPicture},
    {"S", Qt::Key_S, Qt::NoModifier, Command::SaveView},
    {"}", Qt::Key_BraceRight, Qt::ShiftModifier, Command::DoubleRate},
    {"{", Qt::Key_BraceLeft, Qt::ShiftModifier, Command::HalveRate},
    {",", Qt::Key_Comma, Qt::NoModifier, Command::FrameBack},
    {".", Qt::Key_Period, Qt::NoModifier, Command::FrameForward},
    {"<", Qt::Key_Less, Qt::ShiftModifier, Command::PlayBackwards},
};

// Has no command field, because the expected outcome is the same for each row: no command and an
// unmoved slider. Many rows are near misses of an accelerator, with a modifier missing, added or
// swapped, or the keypad's key in place of the main one.
struct QuietKeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Keys that reach no command and move nothing.
const QuietKeyCase kQuietKeys[] = {
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
    {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"End", Qt::Key_End, Qt::NoModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},
    {"Down", Qt::Key_Down, Qt::NoModifier},
    {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
    {"Enter", Qt::Key_Return, Qt::NoModifier},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    {"keypad 1", Qt::Key_1, Qt::KeypadModifier},
    {"keypad 2", Qt::Key_2, Qt::KeypadModifier},
    {"keypad 8", Qt::Key_8, Qt::KeypadModifier},
    {"Shift+Ctrl+P", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier},
    {"Alt+1", Qt::Key_1, Qt::AltModifier},
    {"Ctrl+1", Qt::Key_1, Qt::ControlModifier},
    {"P alone", Qt::Key_P, Qt::NoModifier},
    {"= alone", Qt::Key_Equal, Qt::NoModifier},
    {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier},
    {"Alt+keypad -", Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier},
    {"Backspace alone", Qt::Key_Backspace, Qt::NoModifier},
    {"A alone", Qt::Key_A, Qt::NoModifier},
    {"Alt+A", Qt::Key_A, Qt::AltModifier},
};

class KeyTest : public WindowTest {};

TEST_F(KeyTest, EveryAcceleratorReachesItsCommandFromWindowAndControls) {
    PlayerWindow& w = openWindow();
    // The keys are sent to the controls as well as the window, since a focused slider or button
    // has key handling of its own that could swallow one before it becomes a command.
    QWidget* receivers[] = {&w, &positionSlider(w), &button(w, Command::PlayButton), &pictureArea(w)};
    for (QWidget* receiver : receivers) {
        for (const KeyCase& key : kAccelerators) {
            // Emptied before each key, so the comparison below demands exactly one command. A key
            // handled by both the control and the window would show up as two.
            commands.clear();
            QTest::keyClick(receiver, key.key, key.modifiers);
            EXPECT_EQ(commands, std::vector<Command>{key.command})
                << key.name << " to " << receiver->metaObject()->className();
        }
    }
    // Ctrl+C and Esc were among the keys sent, and neither may close the window itself.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(KeyTest, FilteredKeysDoNothingAlsoWithTheSliderFocused) {
    PlayerWindow& w = openWindow();
    QSlider& slider = positionSlider(w);
    // Without a recording the slider is disabled, and a disabled widget neither takes the focus
    // nor acts on keys, so the test would prove nothing about the slider.
    slider.setEnabled(true);
    slider.setFocus();
    for (const QuietKeyCase& key : kQuietKeys) {
        // Set again for each key, so that one key which moves the slider does not make the
        // following ones fail too. Arrows, Page Up and Down, Home and End are keys a Qt slider
        // acts on by itself.
        slider.setValue(500);
        commands.clear();
        QTest::keyClick(&slider, key.key, key.modifiers);
        EXPECT_TRUE(commands.empty()) << key.name;
        EXPECT_EQ(slider.value(), 500) << key.name;
    }
}

TEST_F(KeyTest, EnterAndSpaceDoNotPressAFocusedButton) {
    PlayerWindow& w = openWindow();
    QPushButton& stop = button(w, Command::StopButton);
    stop.setFocus();
    int clicks = 0;
    // Counts real presses of the button, which the list of commands alone could not tell from an
    // accelerator.
    QObject::connect(&stop, &QPushButton::clicked, [&] { ++clicks; });

    QTest::keyClick(&stop, Qt::Key_Return);
    QTest::keyClick(&stop, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(commands.empty());

    // Space normally presses a focused Qt button. Here it must arrive as Step, and the click
    // count, checked last, covers all three keys.
    QTest::keyClick(&stop, Qt::Key_Space);
    EXPECT_EQ(commands, std::vector<Command>{Command::Step});
    EXPECT_EQ(clicks, 0);
}

TEST_F(KeyTest, EscNeverClosesTheWindow) {
    PlayerWindow& w = openWindow();
    bool finished = false;
    // The window emits this when it closes, so the flag catches a close even if the window were
    // shown again afterwards.
    QObject::connect(&w, &PlayerWindow::finished, [&] { finished = true; });
    // A Qt dialog closes on Esc and may press its default button on Enter, so both keys are tried
    // on the window and on a button.
    for (QWidget* receiver : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&button(w, Command::PlayButton))}) {
        QTest::keyClick(receiver, Qt::Key_Escape);
        QTest::keyClick(receiver, Qt::Key_Return);
    }
    // Lets a close that was only queued by the keys run before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(KeyTest, MainRowOneSetsNormalRateWhileKeypadOneDoesNothing) {
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(playback::PlayState::Playing));
    // The rate is first moved away from 1.0; otherwise a keypad 1 that wrongly set the normal rate
    // would look the same as one that did nothing. Both presses of 1 use the same key code and
    // differ only in the keypad modifier.
    QTest::keyClick(&w, Qt::Key_2);
    EXPECT_EQ(w.context().facts().rate, 2.0);
    QTest::keyClick(&w, Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(w.context().facts().rate, 2.0);
    QTest::keyClick(&w, Qt::Key_1);
    EXPECT_EQ(w.context().facts().rate, 1.0);
}

// Ctrl+M does reach its command, as the accelerator table shows, but no handler is registered for
// that command's number, so state, rate and language stay as they were. Adding a handler for it
// means changing this test.
TEST_F(KeyTest, MuteChangesNothing) {
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(playback::PlayState::Playing));
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(w.context().state(), playback::PlayState::Playing);
    EXPECT_EQ(w.context().facts().rate, 1.0);
    EXPECT_EQ(menuLanguage(w), MenuLanguage::Chinese);
    EXPECT_FALSE(PlayerCommands::hasHandler(commandNumber(Command::Mute)));
}

}  // namespace
}  // namespace halvera::ui::test
