// The command line: flags skipped, the first path played at once, further
// ones ignored; and the window's start and end around it.
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <algorithm>

#include "tests/ui/window_fixture.h"
#include "ui/command_line.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// The arguments start after the program's name; an empty path means that none was found.
struct ArgumentsCase {
    const char* name;
    QStringList arguments;
    QString path;
};

// A leading slash alone does not make a flag: "/p" and "/dde" are skipped, yet "/tmp" and
// "/no/such/dir/rec.ifv" are taken as paths. The "/tmp" case counts on that folder being there on
// the test machine.
TEST(CommandLine, PathIsTheFirstArgumentThatIsNotAFlag) {
    const ArgumentsCase cases[] = {
        {"none", {}, ""},
        {"one path", {"rec.ifv"}, "rec.ifv"},
        {"flag then path", {"-x", "rec.ifv"}, "rec.ifv"},
        {"slash flag then path", {"/p", "rec.ifv"}, "rec.ifv"},
        {"only flags", {"-a", "/dde", "--b"}, ""},
        {"two paths", {"first.ifv", "second.ifv"}, "first.ifv"},
        {"absolute path", {"/no/such/dir/rec.ifv"}, "/no/such/dir/rec.ifv"},
        {"existing absolute path at the root", {"/tmp"}, "/tmp"},
        {"path with spaces", {"-q", "my rec.ifv", "x.ifv"}, "my rec.ifv"},
    };
    for (const ArgumentsCase& c : cases) EXPECT_EQ(recordingPathFromArguments(c.arguments), c.path) << c.name;
}

class StartTest : public WindowTest {};

TEST_F(StartTest, WithoutArgumentsTheWindowOpensIdle) {
    PlayerWindow& w = openWindow(recordingPathFromArguments({}));
    EXPECT_EQ(w.windowTitle(), "Halvera");
    EXPECT_TRUE(w.acceptDrops());
    EXPECT_EQ(w.context().state(), PlayState::Closed);
    EXPECT_FALSE(w.context().hasVideoThread());
    EXPECT_FALSE(pictureArea(w).isPresenting());
    // Called by hand so that the slider is brought up to date now, without waiting for the timer.
    w.positionTimerTick();
    EXPECT_EQ(positionSlider(w).value(), 0);
    EXPECT_FALSE(positionSlider(w).isEnabled());
    EXPECT_EQ(menuLanguage(w), MenuLanguage::Chinese);
}

TEST_F(StartTest, FlagThenPathPlaysThePathAtOnce) {
    PlayerWindow& w = openWindow(recordingPathFromArguments({"-flag", fixtureRecording()}));
    ASSERT_TRUE(waitForState(PlayState::Playing));
    EXPECT_TRUE(pictureArea(w).isPresenting());
    w.positionTimerTick();
    EXPECT_TRUE(positionSlider(w).isEnabled());
}

TEST_F(StartTest, OnlyTheFirstOfTwoPathsIsUsed) {
    PlayerWindow& w = openWindow(recordingPathFromArguments({fixtureRecording(), "/no/such/second.ifv"}));
    ASSERT_TRUE(waitForState(PlayState::Playing));
    EXPECT_EQ(QString::fromStdString(w.context().recordingPath()), fixtureRecording());
    // The second path does not exist, so trying to open it would have brought up the failure
    // message.
    EXPECT_TRUE(openMessageBoxes().empty());
}

TEST_F(StartTest, MissingRecordingIsReportedAndTheWindowStaysIdle) {
    const QString missing = "/no/such/dir/missing.ifv";
    PlayerWindow& w = openWindow(recordingPathFromArguments({missing}));
    // The failure is reported some time after the window opens; waiting this way keeps the event
    // loop running so the box can appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openMessageBoxes().empty(); }, 10'000));
    for (QMessageBox* box : openMessageBoxes()) {
        EXPECT_EQ(box->windowTitle(), "Failed to load file!");
        // The text is compared to the letter, with its spelling, tabs and line ends, so any change
        // to the message must be made here too.
        EXPECT_EQ(box->text(), "Unkown file format! The file path: \r\n\r\n\t\"" + missing + "\"\t\t\r\n");
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
    }
    EXPECT_EQ(w.context().state(), PlayState::Closed);
    EXPECT_TRUE(w.isVisible());
}

// The window takes the picture's height beside its other parts, or the
// window's minimum (frame included) where that is more; the picture area
// fills what is left.
TEST_F(StartTest, FitsTheWindowToThePicture) {
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    // The minimum of 425 counts the title bar and borders, while height() does not. With a frame
    // of 30 the window itself needs at least 395.
    const int frameHeight = w.frameGeometry().height() - w.height();
    // The height of everything but the picture: the menu bar, the slider and
    // the buttons.
    const auto otherParts = [&] { return w.height() - pictureArea(w).height(); };
    // With other parts of 100, the picture asks for 388 and the minimum of 395 wins. The parts are
    // measured again at each poll because the layout may still be settling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.height() == std::max(otherParts() + 288, 425 - frameHeight); }, 5'000))
        << w.width() << "x" << w.height();
    // Not an exact match, since the picture area gets the surplus when the minimum wins: 295
    // rather than 288 in that example.
    EXPECT_GE(pictureArea(w).height(), 288);
    EXPECT_GE(pictureArea(w).width(), 352);
}

TEST_F(StartTest, ClosingWhilePlayingJoinsBothThreadsWithoutAMessage) {
    PlayerWindow& w = openWindow(fixtureRecording());
    ASSERT_TRUE(waitForState(PlayState::Playing));
    bool finished = false;
    QObject::connect(&w, &PlayerWindow::finished, [&] { finished = true; });
    w.close();
    EXPECT_TRUE(finished);
    window.reset();  // joins both playback threads before anything is released
    // Gives a message still waiting in the event queue the time to show up. From the reset on, w
    // refers to a destroyed window and must not be used.
    QTest::qWait(50);
    // The load failure box has no parent, so a search among the window's children would miss such
    // a message; the top-level widgets include it.
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QMessageBox*>(top) && top->isVisible());
}

}  // namespace
}  // namespace halvera::ui::test
