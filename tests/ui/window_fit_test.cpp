// The window fitted to a recording's picture: within the available area of
// the screen, the picture's proportions kept when it must shrink, never
// below the window's minimum; and the real window with pictures larger
// than the screen and smaller than the minimum.
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <cmath>

#include "tests/ui/window_fixture.h"
#include "ui/window_fit.h"
#include "ui/window_sizing.h"
#include "ui/window_template.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// The window's parts beside the picture area, as the player's template
// gives them with a menu bar: 2 pixels wide, 104 high.
const QSize kChrome(2, 104);
const QSize kMinimum(355, 425);

TEST(PictureFittingRoom, KeepsTheSizeOrTheProportions) {
    const struct {
        QSize picture;
        QSize room;
        QSize fitted;
    } cases[] = {
        {{352, 288}, {1000, 800}, {352, 288}},    // fits: its own size
        {{1920, 1080}, {1276, 898}, {1276, 717}}, // the width binds
        {{1920, 1080}, {1500, 600}, {1066, 600}}, // the height binds
        {{720, 1280}, {1276, 898}, {505, 898}},   // upright
        {{1920, 1080}, {1920, 1080}, {1920, 1080}},
        {{1920, 1080}, {1919, 1080}, {1919, 1079}},
        {{4096, 16}, {100, 100}, {100, 1}},       // never below one pixel
        {{352, 288}, {0, 500}, {}},               // no room
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictureFittingRoom(c.picture, c.room), c.fitted) << c.picture.width() << "x" << c.picture.height()
                                                                  << " in " << c.room.width() << "x" << c.room.height();
    }
}

TEST(FitWindowToPicture, StaysWithinTheAvailableArea) {
    const QMargins openbox(1, 22, 1, 5);
    const struct {
        const char* name;
        QSize picture;
        QRect available;
        QMargins frame;
        QPoint topLeft;
        QRect window;
    } cases[] = {
        // A picture that fits keeps its own size, and the window its place.
        {"D1 on 1280x1024", {704, 576}, {0, 0, 1280, 1024}, openbox, {100, 50}, {100, 50, 706, 680}},
        // The 1920x1080 picture on a 1280x1024 screen: the whole width, the
        // window moved back onto the screen, frame included.
        {"1080p on 1280x1024", {1920, 1080}, {0, 0, 1280, 1024}, openbox, {100, 50}, {1, 50, 1278, 821}},
        {"1080p without a frame", {1920, 1080}, {0, 0, 1280, 1024}, {}, {0, 0}, {0, 0, 1280, 822}},
        // Less a panel at the bottom that leaves too little height: the
        // height binds.
        {"1080p over a panel", {1920, 1080}, {0, 0, 1280, 738}, openbox, {0, 22}, {1, 22, 1081, 711}},
        // A panel at the top, a window left under it.
        {"panel at the top", {704, 576}, {0, 40, 1280, 984}, openbox, {200, 10}, {200, 62, 706, 680}},
        // A second screen to the right of the first.
        {"second screen", {1920, 1080}, {1280, 0, 1920, 1080}, openbox, {1300, 30}, {1300, 22, 1689, 1053}},
        // An upright picture.
        {"upright", {1080, 1920}, {0, 0, 1280, 1024}, openbox, {0, 22}, {1, 22, 504, 997}},
        // A picture that fits, in a window standing partly off the screen.
        {"pushed back", {640, 480}, {0, 0, 1280, 1024}, openbox, {900, 700}, {637, 435, 642, 584}},
        // Tiny pictures give the minimum, wherever the picture would end.
        {"176x144", {176, 144}, {0, 0, 1280, 1024}, openbox, {10, 30}, {10, 30, 355, 425}},
        {"16x16", {16, 16}, {0, 0, 1280, 1024}, {}, {0, 0}, {0, 0, 355, 425}},
    };
    for (const auto& c : cases) {
        const QRect window = fitWindowToPicture({c.picture, kChrome, kMinimum, c.available, c.frame, c.topLeft});
        EXPECT_EQ(window, c.window) << c.name << ": " << window.x() << "," << window.y() << " " << window.width()
                                    << "x" << window.height();
    }
}

// Over a table of pictures and screens: the framed window lies within the
// available area, the picture area never grows past the picture, and keeps
// its proportions to within a pixel.
TEST(FitWindowToPicture, EveryPictureOnEveryScreen) {
    const QSize pictures[] = {{176, 144}, {352, 288}, {704, 576}, {1280, 720}, {1920, 1080}, {2560, 1440},
                              {3840, 2160}, {4096, 4096}, {1080, 1920}, {720, 576}, {1440, 1088}};
    const QRect screens[] = {{0, 0, 800, 600},   {0, 0, 1024, 768},   {0, 0, 1280, 1024}, {0, 0, 1366, 738},
                             {0, 0, 1920, 1050}, {0, 27, 1920, 1053}, {1920, 0, 2560, 1400}};
    const QMargins frames[] = {{}, {1, 22, 1, 5}, {4, 30, 4, 4}};
    for (const QSize& picture : pictures) {
        for (const QRect& screen : screens) {
            for (const QMargins& frame : frames) {
                const QPoint topLeft = screen.topLeft() + QPoint(300, 200);
                const QRect window = fitWindowToPicture({picture, kChrome, kMinimum, screen, frame, topLeft});
                const QRect outer = window.marginsAdded(frame);
                const QSize area = window.size() - kChrome;
                const auto where = testing::Message() << picture.width() << "x" << picture.height() << " on "
                                                      << screen.width() << "x" << screen.height();
                EXPECT_TRUE(screen.contains(outer)) << where;
                EXPECT_GE(window.width(), kMinimum.width()) << where;
                EXPECT_GE(window.height(), kMinimum.height()) << where;
                // A side held at the minimum stretches the picture over it.
                if (window.width() == kMinimum.width() || window.height() == kMinimum.height()) continue;
                EXPECT_LE(area.width(), picture.width()) << where;
                EXPECT_LE(area.height(), picture.height()) << where;
                // The side that binds is whole; the other is truncated from it.
                const double heightFromWidth = static_cast<double>(area.width()) * picture.height() / picture.width();
                const double widthFromHeight = static_cast<double>(area.height()) * picture.width() / picture.height();
                EXPECT_TRUE(std::abs(heightFromWidth - area.height()) < 1.0 ||
                            std::abs(widthFromHeight - area.width()) < 1.0)
                    << where;
                if (area != picture) {  // shrunk: to the whole room in one direction
                    EXPECT_TRUE(outer.width() == screen.width() || outer.height() == screen.height()) << where;
                }
            }
        }
    }
}

class WindowFitTest : public WindowTest {
protected:
    PlayerWindow& playingWindow(const QString& recording, QSize picture) {
        PlayerWindow& w = openWindow(recording);
        EXPECT_TRUE(waitForState(PlayState::Playing));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.context().facts().videoWidth == picture.width(); }, 5'000));
        w.layout()->activate();
        return w;
    }
    // The window's controls all lie on the screen's available area.
    static void expectControlsOnScreen(PlayerWindow& w) {
        const QRect available = w.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(w.frameGeometry()));
        const auto onScreen = [&](QWidget& control) {
            return available.contains(QRect(control.mapToGlobal(QPoint(0, 0)), control.size()));
        };
        EXPECT_TRUE(onScreen(positionSlider(w)));
        for (const ButtonTemplate& b : buttonTemplates()) EXPECT_TRUE(onScreen(button(w, b.id))) << b.caption;
    }
};

TEST_F(WindowFitTest, PictureLargerThanTheScreenGetsTheLargestWindowOfItsProportions) {
    PlayerWindow& w = playingWindow(hdRecording(), {1920, 1080});
    const QRect available = w.screen()->availableGeometry();
    ASSERT_LT(available.width(), 1920) << "the test needs a screen narrower than the picture";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().width() == available.width(); }, 5'000))
        << w.frameGeometry().width();
    const QSize picture = pictureArea(w).size();
    EXPECT_NEAR(picture.width() * 1080.0 / 1920.0, picture.height(), 1.0);
    EXPECT_LT(picture.width(), 1920);
    expectControlsOnScreen(w);
}

TEST_F(WindowFitTest, TinyPictureKeepsTheMinimumAndIsStretchedOverIt) {
    PlayerWindow& w = playingWindow(tinyRecording(), {176, 144});
    // The fit has landed: the minimum, frame included, not the picture's
    // own size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().size() == QSize(355, 425); }, 5'000))
        << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    EXPECT_EQ(w.size(), w.minimumSize());
    const QSize picture = pictureArea(w).size();
    EXPECT_GT(picture.width(), 176);
    EXPECT_GT(picture.height(), 144);
    // Every button keeps its place and size, the menu bar all its menus.
    for (const ButtonTemplate& b : buttonTemplates()) {
        const QRect place = button(w, b.id).geometry();
        EXPECT_EQ(place.size(), toPixels(b.place).size()) << b.caption;
        EXPECT_LE(place.right(), w.centralWidget()->width()) << b.caption;
    }
    auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
    ASSERT_NE(bar, nullptr);
    const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(more == nullptr || !more->isVisible());  // no menu folded away behind "»"
    // The window cannot be made smaller.
    w.resize(1, 1);
    EXPECT_EQ(w.frameGeometry().size(), QSize(355, 425));
    expectControlsOnScreen(w);
}


}  // namespace
}  // namespace halvera::ui::test
