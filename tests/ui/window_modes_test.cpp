// Window modes and layout: the minimum size, the painted background, full
// screen and top-most.
#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include "menu_builder.h"
#include "window_fixture.h"
#include "window_sizing.h"
#include "window_template.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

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

TEST(LimitSizing, ClientMinimumIsTheFrameLessItsParts) { EXPECT_EQ(minimumClientSize(), QSize(347, 379)); }

class WindowModesTest : public WindowTest {
protected:
    PlayerWindow& playingWindow() {
        PlayerWindow& w = openWindow(fixtureRecording());
        EXPECT_TRUE(waitForState(PlayState::Playing));
        // The fit to the picture has landed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.pictureWidget().size() == QSize(352, 288); }, 5'000));
        return w;
    }
    static bool staysOnTop(PlayerWindow& w) {
        return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    }
    static QString firstMenuTitle(PlayerWindow& w) {
        auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
        return bar != nullptr && !bar->actions().isEmpty() ? bar->actions().front()->text() : QString();
    }
    static void press(PlayerWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&w, key, modifiers);
    }
};

TEST_F(WindowModesTest, WindowCannotBeMadeSmallerThanTheLimit) {
    PlayerWindow& w = openWindow();
    w.layout()->activate();
    EXPECT_EQ(w.centralWidget()->minimumSize(), QSize(347, 379));
    EXPECT_EQ(w.minimumSize().width(), 347);
    EXPECT_EQ(w.minimumSize().height(), 379 + w.menuWidget()->height());
    w.resize(1, 1);
    EXPECT_EQ(w.size(), w.minimumSize());
    EXPECT_EQ(w.windowHandle()->minimumSize(), w.minimumSize());  // what the window manager is told
}

TEST_F(WindowModesTest, SmallPictureFitsBelowTheLimitAndNoSmaller) {
    PlayerWindow& w = playingWindow();  // 352x288 leaves a client area less high than 379
    const QSize fitted = w.size();
    EXPECT_LT(w.centralWidget()->height(), 379);
    w.resize(1, 1);
    EXPECT_EQ(w.size(), QSize(347, fitted.height()));  // fitted wider than 347: the width limit still holds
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
    const QRect picture = w.pictureWidget().geometry();
    const QRect slider = w.positionSlider().geometry();
    const QRect play = w.button(Command::PlayButton).geometry();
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

struct FullScreenCase {
    const char* name;
    bool paused;
    MenuLanguage language;
    bool topMost;
};

void PrintTo(const FullScreenCase& c, std::ostream* out) { *out << c.name; }

class FullScreenTest : public WindowModesTest, public testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreenTest, EnteredAndLeftWithEverythingPutBack) {
    const FullScreenCase& c = GetParam();
    PlayerWindow& w = playingWindow();
    if (c.language != w.menuLanguage()) press(w, Qt::Key_L, Qt::ControlModifier);
    if (c.topMost) press(w, Qt::Key_T, Qt::ControlModifier);
    if (c.paused) press(w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(w.context().playState.load(), c.paused ? PlayState::Paused : PlayState::Playing);
    const QRect before = w.geometry();
    const QString title = firstMenuTitle(w);
    ASSERT_EQ(title, c.language == MenuLanguage::Chinese ? "文件[&F]" : "File[&F]");
    const WId nativeWindow = w.winId();

    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(w.isFullScreenMode());
    const QRect screen = w.screen()->geometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == screen; }, 5'000)) << w.geometry().width();
    EXPECT_EQ(w.menuWidget(), nullptr);
    EXPECT_FALSE(w.positionSlider().isVisible());
    for (const ButtonTemplate& b : buttonTemplates()) EXPECT_TRUE(w.button(b.id).isVisible());
    EXPECT_EQ(w.pictureWidget().geometry(), QRect(QPoint(0, 0), screen.size()));
    EXPECT_TRUE(staysOnTop(w));  // top-most while in full screen, whatever the setting

    press(w, Qt::Key_Escape);
    ASSERT_FALSE(w.isFullScreenMode());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == before; }, 5'000));
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(firstMenuTitle(w), title);
    EXPECT_EQ(w.menuLanguage(), c.language);
    EXPECT_TRUE(w.positionSlider().isVisible());
    EXPECT_EQ(staysOnTop(w), c.topMost);
    auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
    ASSERT_NE(bar, nullptr);
    QAction* topMostItem = findCommandItem(*bar, Command::TopMost);
    ASSERT_NE(topMostItem, nullptr);
    EXPECT_EQ(topMostItem->isChecked(), c.topMost);
    EXPECT_EQ(w.winId(), nativeWindow);  // the same native window throughout
    EXPECT_LT(w.pictureWidget().height(), before.height());  // laid out again under the menu
}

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
    EXPECT_FALSE(w.isFullScreenMode());
    window.reset();
    PlayerWindow& stopped = playingWindow();
    press(stopped, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(stopped.context().playState.load(), PlayState::Stopped);
    const QRect before = stopped.geometry();
    press(stopped, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(stopped.isFullScreenMode());
    EXPECT_NE(stopped.menuWidget(), nullptr);
    EXPECT_EQ(stopped.geometry(), before);
}

TEST_F(WindowModesTest, EscOutsideFullScreenDoesNothing) {
    PlayerWindow& w = playingWindow();
    const QRect before = w.geometry();
    QWidget* bar = w.menuWidget();
    press(w, Qt::Key_Escape);
    EXPECT_FALSE(w.isFullScreenMode());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(w.menuWidget(), bar);
    EXPECT_TRUE(w.positionSlider().isVisible());
    EXPECT_FALSE(staysOnTop(w));
}

TEST_F(WindowModesTest, CloseAndTheEndOfARunLeaveFullScreen) {
    PlayerWindow& w = playingWindow();
    const QRect before = w.geometry();
    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(w.isFullScreenMode());
    press(w, Qt::Key_C, Qt::ControlModifier);  // closeRecording
    EXPECT_FALSE(w.isFullScreenMode());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.geometry() == before; }, 5'000));
    EXPECT_NE(w.menuWidget(), nullptr);

    window.reset();
    PlayerWindow& ended = playingWindow();
    press(ended, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(ended.isFullScreenMode());
    press(ended, Qt::Key_S, Qt::ControlModifier);  // Stopped, as at the end of the recording
    EXPECT_TRUE(ended.isFullScreenMode());
    ended.positionTimerTick();
    EXPECT_FALSE(ended.isFullScreenMode());
    EXPECT_TRUE(ended.positionSlider().isVisible());
    EXPECT_FALSE(staysOnTop(ended));
}

TEST_F(WindowModesTest, WindowClosedInFullScreenEndsCleanly) {
    PlayerWindow& w = playingWindow();
    press(w, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(w.isFullScreenMode());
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
        EXPECT_EQ(w.isTopMost(), expected);
        EXPECT_EQ(staysOnTop(w), expected);
        EXPECT_EQ(w.winId(), nativeWindow);
        EXPECT_EQ(w.windowHandle(), handle);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QGuiApplication::focusWindow(), handle);
    }
    // The next key reaches the window: Ctrl+L switches the language.
    QTest::keyClick(handle, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(w.menuLanguage(), MenuLanguage::English);
    w.removeEventFilter(&watcher);
}

}  // namespace
}  // namespace halvera::ui::test
