// Window modes and layout: the minimum size, the painted background, full
// screen and top-most.
#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include "tests/ui/window_fixture.h"
#include "ui/menu_builder.h"
#include "ui/picture_area.h"
#include "ui/resource_images.h"
#include "ui/window_sizing.h"
#include "ui/window_template.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// A FrameRect holds left, top, right and bottom edges, not a width and height. The dragged edge
// moves out until the frame is 355 x 425 and the opposite edge stays put: with the right edge at
// 500, a left edge dragged to 200 goes back to 500 - 355 = 145. From the top-left corner both
// edges move, and the result may lie off the screen, as 400 - 425 = -25 shows.
TEST(LimitSizing, GrowsTheProposedFrameOnTheDraggedSide) {
    const struct {
        const char* name;
        SizingEdge edge;
        FrameRect proposed;
        FrameRect limited;
    } cases[] = {
        // Width: 400 wide, dragged to 300.
        {"left", SizingEdge::Left, {200, 100, 500, 700}, {145, 100, 500, 700}},
        {"top-left", SizingEdge::TopLeft, {200, 100, 500, 700}, {145, 100, 500, 700}},
        {"bottom-left", SizingEdge::BottomLeft, {200, 100, 500, 700}, {145, 100, 500, 700}},
        {"right", SizingEdge::Right, {100, 100, 400, 700}, {100, 100, 455, 700}},
        {"top-right", SizingEdge::TopRight, {100, 100, 400, 700}, {100, 100, 455, 700}},
        {"bottom-right", SizingEdge::BottomRight, {100, 100, 400, 700}, {100, 100, 455, 700}},
        // Height: dragged to 300.
        {"top", SizingEdge::Top, {100, 400, 600, 700}, {100, 275, 600, 700}},
        {"top-left height", SizingEdge::TopLeft, {100, 400, 600, 700}, {100, 275, 600, 700}},
        {"top-right height", SizingEdge::TopRight, {100, 400, 600, 700}, {100, 275, 600, 700}},
        {"bottom", SizingEdge::Bottom, {100, 100, 600, 400}, {100, 100, 600, 525}},
        {"bottom-left height", SizingEdge::BottomLeft, {100, 100, 600, 400}, {100, 100, 600, 525}},
        {"bottom-right height", SizingEdge::BottomRight, {100, 100, 600, 400}, {100, 100, 600, 525}},
        // Both at once, from a corner.
        {"top-left both", SizingEdge::TopLeft, {300, 300, 400, 400}, {45, -25, 400, 400}},
        {"bottom-right both", SizingEdge::BottomRight, {300, 300, 400, 400}, {300, 300, 655, 725}},
        // At and above the limits nothing changes.
        {"at the limits", SizingEdge::Left, {0, 0, 355, 425}, {0, 0, 355, 425}},
        {"above the limits", SizingEdge::Top, {10, 20, 810, 620}, {10, 20, 810, 620}},
        {"one below", SizingEdge::Right, {0, 0, 354, 424}, {0, 0, 355, 425}},
    };
    for (const auto& c : cases) EXPECT_EQ(limitSizing(c.edge, c.proposed), c.limited) << c.name;
}

// The limit is on the outer window: the window manager's real frame and the
// menu bar come off it.
TEST(LimitSizing, ClientMinimumIsTheLimitLessTheRealFrameAndTheMenuBar) {
    // Margins are left, top, right, bottom. For {1, 22, 1, 5} and a menu bar of 25 the width is
    // 355 - 1 - 1 = 353 and the height 425 - 22 - 5 - 25 = 373. The menu bar counts against the
    // height only.
    const struct {
        QMargins frame;
        int menuBar;
        QSize client;
    } cases[] = {
        {{}, 0, {355, 425}},              // full screen, or no window manager and no menu
        {{}, 25, {355, 400}},             // no window manager
        {{1, 22, 1, 5}, 25, {353, 373}},  // a thin frame with a title bar
        {{4, 30, 4, 4}, 19, {347, 372}},
    };
    for (const auto& c : cases) EXPECT_EQ(minimumClientSize(c.frame, c.menuBar), c.client);
}

class WindowModesTest : public WindowTest {
protected:
    PlayerWindow& playingWindow() {
        PlayerWindow& w = openWindow(fixtureRecording());
        EXPECT_TRUE(waitForState(PlayState::Playing));
        // The fit to the picture has landed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.fittedPicture() == QSize(352, 288); }, 5'000));
        return w;
    }
    static bool staysOnTop(PlayerWindow& w) {
        return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    }
    // Full screen as it shows: no frame and no menu bar.
    static bool inFullScreen(PlayerWindow& w) {
        return w.menuWidget() == nullptr && w.windowFlags().testFlag(Qt::FramelessWindowHint);
    }
    static QString firstMenuTitle(PlayerWindow& w) {
        auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
        return bar != nullptr && !bar->actions().isEmpty() ? bar->actions().front()->text() : QString();
    }
    static void press(PlayerWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&w, key, modifiers);
    }
};

// The window with its frame (the platform's own here, a thin one) is held at
// 355 x 425: the client area gets that less the frame and the menu bar.
TEST_F(WindowModesTest, WindowCannotBeMadeSmallerThanTheLimit) {
    // Runs once without a recording and once with one, because the limit has to hold both before
    // and after the window is fitted to a picture. The second round waits for that fit, so the
    // sizes are read when they have settled.
    for (const QString& recording : {QString(), fixtureRecording()}) {
        PlayerWindow& w = openWindow(recording);
        if (!recording.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.fittedPicture().has_value(); }, 10'000));
        }
        // Carries out any pending layout now; otherwise the minimum sizes read below could be out
        // of date.
        w.layout()->activate();
        // The frame as a total, left plus right and top plus bottom, which is what has to come off
        // the outer limit.
        const QSize frame = w.frameGeometry().size() - w.geometry().size();
        EXPECT_EQ(w.centralWidget()->minimumSize(), QSize(355, 425 - w.menuWidget()->height()) - frame);
        EXPECT_EQ(w.minimumSize(), QSize(355, 425) - frame);
        // Qt holds a resize to the minimum size, so asking for 1 x 1 shows the smallest window
        // there is; with its frame added back it must be exactly the limit.
        w.resize(1, 1);
        EXPECT_EQ(w.frameGeometry().size(), QSize(355, 425));
        EXPECT_EQ(w.windowHandle()->minimumSize(), w.minimumSize());  // what the window manager is told
        // Ends this round's window before the next openWindow(), so that two players never stand
        // side by side.
        window.reset();
    }
}

// Full screen entered from a maximised window goes back to it maximised, and
// restoring it then gives the size it had before it was maximised.
TEST_F(WindowModesTest, LeavingFullScreenRestoresTheMaximisedWindow) {
    PlayerWindow& w = playingWindow();
    const QRect normal = w.geometry();
    w.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMaximized() && w.geometry() != normal; }, 5'000));
    const QRect maximised = w.geometry();

    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(inFullScreen(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.geometry() == w.screen()->geometry(); }, 5'000));
    press(w, Qt::Key_Escape);
    ASSERT_FALSE(inFullScreen(w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isMaximized() && w.geometry() == maximised; }, 5'000))
        << w.geometry().width() << "x" << w.geometry().height();
    EXPECT_FALSE(w.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_NE(w.menuWidget(), nullptr);

    w.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == normal; }, 5'000));
}

// With no recording presented the picture area shows the idle bitmap,
// drawn to its size and nothing over it: in a window opened idle, and again
// once a recording played there is closed.
TEST_F(WindowModesTest, TheIdleBitmapFillsThePictureAreaWithNoRecordingPresented) {
    const auto idleAsDrawn = [](QSize size) {
        QImage drawn(size, QImage::Format_RGB32);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), idleBitmap());
        return drawn;
    };
    const auto shows = [](PictureArea& area, const QImage& expected) {
        return area.grab().toImage().convertToFormat(QImage::Format_RGB32) == expected;
    };
    PlayerWindow& idle = openWindow();
    EXPECT_TRUE(shows(pictureArea(idle), idleAsDrawn(pictureArea(idle).size())));
    window.reset();

    PlayerWindow& w = playingWindow();
    PictureArea& area = pictureArea(w);
    ASSERT_TRUE(area.isPresenting());
    EXPECT_FALSE(shows(area, idleAsDrawn(area.size())));  // the recording's pictures
    press(w, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.isPresenting(); }, 10'000));
    // The recorder's clock over the picture goes with its next tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(area, idleAsDrawn(area.size())); }, 5'000));
}

TEST_F(WindowModesTest, BackgroundAroundThePictureHasTheButtonFaceColour) {
    PlayerWindow& w = openWindow();
    QPalette palette = w.palette();
    const QColor buttonFace(10, 200, 30);
    palette.setColor(QPalette::Button, buttonFace);
    palette.setColor(QPalette::Window, QColor(240, 10, 240));
    w.setPalette(palette);
    QWidget& client = *w.centralWidget();
    const QImage shot = client.grab().toImage();
    const QRect picture = pictureArea(w).geometry();
    const QRect slider = positionSlider(w).geometry();
    const QRect play = button(w, Command::PlayButton).geometry();
    // Between the picture and the slider, left of the first button, below
    // the buttons, right of the last button.
    const QPoint around[] = {
        {client.width() / 2, picture.bottom() + 1 + (slider.top() - picture.bottom() - 1) / 2},
        {play.left() / 2, play.center().y()},
        {play.center().x(), client.height() - 1},
        {client.width() - 3, play.center().y()},
    };
    for (const QPoint& p : around) {
        EXPECT_EQ(shot.pixelColor(p).rgb(), buttonFace.rgb()) << p.x() << "," << p.y();
    }
    EXPECT_NE(shot.pixelColor(picture.center()).rgb(), buttonFace.rgb());
}

// One way of entering full screen: the run, the menu language and the top-most setting are brought
// to these values beforehand and must be the same afterwards. The name also becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct FullScreenCase {
    const char* name;
    bool paused;
    MenuLanguage language;
    bool topMost;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const FullScreenCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter; testing::Test already comes in through
// WindowModesTest, and TestWithParam would bring in a second one.
class FullScreenTest : public WindowModesTest, public testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreenTest, EnteredAndLeftWithEverythingPutBack) {
    const FullScreenCase& c = GetParam();
    PlayerWindow& w = playingWindow();
    if (c.language != menuLanguage(w)) press(w, Qt::Key_L, Qt::ControlModifier);
    if (c.topMost) press(w, Qt::Key_T, Qt::ControlModifier);
    if (c.paused) press(w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(w.context().state(), c.paused ? PlayState::Paused : PlayState::Playing);
    const QRect before = w.geometry();
    const QString title = firstMenuTitle(w);
    ASSERT_EQ(title, c.language == MenuLanguage::Chinese ? "文件[&F]" : "File[&F]");
    const WId nativeWindow = w.winId();

    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(inFullScreen(w));
    const QRect screen = w.screen()->geometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == screen; }, 5'000)) << w.geometry().width();
    EXPECT_EQ(w.menuWidget(), nullptr);
    EXPECT_FALSE(positionSlider(w).isVisible());
    for (const ButtonTemplate& b : buttonTemplates()) EXPECT_TRUE(button(w, b.id).isVisible());
    EXPECT_EQ(pictureArea(w).geometry(), QRect(QPoint(0, 0), screen.size()));
    EXPECT_TRUE(staysOnTop(w));  // top-most while in full screen, whatever the setting

    press(w, Qt::Key_Escape);
    ASSERT_FALSE(inFullScreen(w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == before; }, 5'000));
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(firstMenuTitle(w), title);
    EXPECT_EQ(menuLanguage(w), c.language);
    EXPECT_TRUE(positionSlider(w).isVisible());
    EXPECT_EQ(staysOnTop(w), c.topMost);
    auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
    ASSERT_NE(bar, nullptr);
    QAction* topMostItem = findCommandItem(*bar, Command::TopMost);
    ASSERT_NE(topMostItem, nullptr);
    EXPECT_EQ(topMostItem->isChecked(), c.topMost);
    EXPECT_EQ(w.winId(), nativeWindow);  // the same native window throughout
    EXPECT_LT(pictureArea(w).height(), before.height());  // laid out again under the menu
}

// Both languages, both run states and both top-most settings occur, though not in every
// combination.
const FullScreenCase kFullScreenCases[] = {
    {"PlayingChinese", false, MenuLanguage::Chinese, false},
    {"PlayingEnglish", false, MenuLanguage::English, false},
    {"PausedChinese", true, MenuLanguage::Chinese, false},
    {"PausedEnglishTopMost", true, MenuLanguage::English, true},
    {"PlayingChineseTopMost", false, MenuLanguage::Chinese, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, FullScreenTest, testing::ValuesIn(kFullScreenCases),
                         [](const testing::TestParamInfo<FullScreenCase>& param) { return std::string(param.param.name); });

TEST_F(WindowModesTest, FullScreenRefusedWithoutAPlayingOrPausedRun) {
    PlayerWindow& w = openWindow();
    press(w, Qt::Key_Return, Qt::ControlModifier);  // Closed
    EXPECT_FALSE(inFullScreen(w));
    window.reset();
    PlayerWindow& stopped = playingWindow();
    press(stopped, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(stopped.context().state(), PlayState::Stopped);
    const QRect before = stopped.geometry();
    press(stopped, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(inFullScreen(stopped));
    EXPECT_NE(stopped.menuWidget(), nullptr);
    EXPECT_EQ(stopped.geometry(), before);
}

TEST_F(WindowModesTest, EscOutsideFullScreenDoesNothing) {
    PlayerWindow& w = playingWindow();
    const QRect before = w.geometry();
    QWidget* bar = w.menuWidget();
    press(w, Qt::Key_Escape);
    EXPECT_FALSE(inFullScreen(w));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(w.menuWidget(), bar);
    EXPECT_TRUE(positionSlider(w).isVisible());
    EXPECT_FALSE(staysOnTop(w));
}

TEST_F(WindowModesTest, CloseAndTheEndOfARunLeaveFullScreen) {
    PlayerWindow& w = playingWindow();
    const QRect before = w.geometry();
    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(inFullScreen(w));
    press(w, Qt::Key_C, Qt::ControlModifier);  // closeRecording
    EXPECT_FALSE(inFullScreen(w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == before; }, 5'000));
    EXPECT_NE(w.menuWidget(), nullptr);

    window.reset();
    PlayerWindow& ended = playingWindow();
    press(ended, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(inFullScreen(ended));
    press(ended, Qt::Key_S, Qt::ControlModifier);  // Stopped, as at the end of the recording
    EXPECT_TRUE(inFullScreen(ended));
    ended.positionTimerTick();
    EXPECT_FALSE(inFullScreen(ended));
    EXPECT_TRUE(positionSlider(ended).isVisible());
    EXPECT_FALSE(staysOnTop(ended));
}

TEST_F(WindowModesTest, WindowClosedInFullScreenEndsCleanly) {
    PlayerWindow& w = playingWindow();
    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(inFullScreen(w));
    bool finished = false;
    QObject::connect(&w, &PlayerWindow::finished, [&] { finished = true; });
    w.close();
    EXPECT_TRUE(finished);
    window.reset();  // closes the recording, which leaves full screen, then goes
    QTest::qWait(0);
}

// Counts the times a window is hidden (unmapped) or gets a new native window.
class MapWatcher : public QObject {
public:
    int hidesOrNewWindows = 0;

protected:
    // Returning false passes the event on, so watching does not change how the window behaves.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::WinIdChange) ++hidesOrNewWindows;
        return false;
    }
};

TEST_F(WindowModesTest, TopMostChangesOnlyTheStackingAndKeepsTheFocus) {
    PlayerWindow& w = openWindow();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const WId nativeWindow = w.winId();
    QWindow* handle = w.windowHandle();
    MapWatcher watcher;
    w.installEventFilter(&watcher);
    for (const bool expected : {true, false, true}) {
        press(w, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(watcher.hidesOrNewWindows, 0);
        EXPECT_EQ(findCommandItem(*w.menuWidget(), Command::TopMost)->isChecked(), expected);
        EXPECT_EQ(staysOnTop(w), expected);
        EXPECT_EQ(w.winId(), nativeWindow);
        EXPECT_EQ(w.windowHandle(), handle);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QGuiApplication::focusWindow(), handle);
    }
    // The next key reaches the window: Ctrl+L switches the language.
    QTest::keyClick(handle, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(menuLanguage(w), MenuLanguage::English);
    w.removeEventFilter(&watcher);
}

}  // namespace
}  // namespace halvera::ui::test
