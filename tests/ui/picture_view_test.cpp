// The picture's view in the real window: its own proportions in full screen
// and in areas of other shapes, the stretch of the review menu, and the zoom
// by the wheel, a drag and the keys, which stays through what the recording
// does.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "platform/display/picture_view_geometry.h"
#include "tests/ui/window_fixture.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// The view the display layer gets for each picture of the recording shown.
display::PictureView viewOf(PlayerWindow& w, QSize picture, double sampleAspect = 1.0) {
    return w.picture().pictureView(picture, sampleAspect);
}

void turnWheel(QWidget& target, QPoint at, int notches) {
    QWheelEvent event(QPointF(at), QPointF(target.mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

void sendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void drag(QWidget& target, QPoint from, QPoint to) {
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// An area of the picture's display proportions, centred in the client and
// reaching two opposite edges of it.
void expectProportionsKept(const QRect& area, QSize client, double shape) {
    EXPECT_NEAR(static_cast<double>(area.width()) / area.height(), shape, 0.01);
    const bool fullWidth = area.left() == 0 && area.width() == client.width();
    const bool fullHeight = area.top() == 0 && area.height() == client.height();
    EXPECT_TRUE(fullWidth || fullHeight);
    EXPECT_LE(std::abs(area.center().x() - QRect(QPoint(0, 0), client).center().x()), 1);
    EXPECT_LE(std::abs(area.center().y() - QRect(QPoint(0, 0), client).center().y()), 1);
}

class PictureViewTest : public WindowTest {
protected:
    PlayerWindow& playing(const QString& recording, QSize picture) {
        PlayerWindow& w = openWindow(recording);
        EXPECT_TRUE(waitForState(PlayState::Playing));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.fittedPicture() == picture; }, 5'000));
        return w;
    }
    void enterFullScreen(PlayerWindow& w) {
        const QSize screen = w.screen()->geometry().size();
        QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.picture().clientSize() == screen; }, 5'000))
            << "state " << static_cast<int>(w.context().state()) << " client "
            << w.picture().clientSize().width() << "x" << w.picture().clientSize().height() << " screen "
            << screen.width() << "x" << screen.height();
    }
};

TEST_F(PictureViewTest, AWindowFittedToItsPictureShowsItOverTheWholeArea) {
    // Larger than the screen: fitted into it in the picture's proportions.
    PlayerWindow& w = playing(hdRecording(), {1920, 1080});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.picture().clientSize().width() > 355; }, 5'000));
    const display::PictureView view = viewOf(w, {1920, 1080});
    EXPECT_EQ(view.area, QRect(QPoint(0, 0), w.picture().clientSize()));
    EXPECT_EQ(view.source, QRect(0, 0, 1920, 1080));
}

TEST_F(PictureViewTest, SmallPicturesKeepTheirProportionsInTheMinimumArea) {
    const struct {
        const char* name;
        QString recording;
        QSize picture;
    } cases[] = {{"176x144", tinyRecording(), {176, 144}}, {"352x288", fixtureRecording(), {352, 288}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerWindow& w = playing(c.recording, c.picture);
        const QSize client = w.picture().clientSize();
        // The window's minimum size gives a taller area than the picture's shape.
        ASSERT_GT(client.height() * c.picture.width(), client.width() * c.picture.height() + c.picture.width());
        expectProportionsKept(viewOf(w, c.picture).area, client,
                              static_cast<double>(c.picture.width()) / c.picture.height());
        window.reset();
    }
}

TEST_F(PictureViewTest, FullScreenKeepsTheDisplayProportionsAndStretchFillsTheScreen) {
    PlayerWindow& w = playing(hdRecording(), {1920, 1080});
    ASSERT_NO_FATAL_FAILURE(enterFullScreen(w));
    const QSize screen = w.picture().clientSize();
    expectProportionsKept(viewOf(w, {1920, 1080}).area, screen, 16.0 / 9.0);
    // Samples wider than high: a 704x576 picture shown 4:3.
    expectProportionsKept(viewOf(w, {704, 576}, 12.0 / 11.0).area, screen, 4.0 / 3.0);
    QTest::keyClick(&w, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(viewOf(w, {1920, 1080}).area, QRect(QPoint(0, 0), screen));
    QTest::keyClick(&w, Qt::Key_A, Qt::ShiftModifier);
    expectProportionsKept(viewOf(w, {1920, 1080}).area, screen, 16.0 / 9.0);
}

TEST_F(PictureViewTest, TheWheelZoomsAtThePointerAndADragPans) {
    PlayerWindow& w = playing(hdRecording(), {1920, 1080});
    ASSERT_TRUE(pauseOnAKeptPicture());
    display::PictureWidget& area = w.picture();
    const QSize picture(1920, 1080);
    viewOf(w, picture);  // as the display layer asks for every picture
    EXPECT_FALSE(area.overview().has_value());

    const QPoint pointer(area.width() / 4, area.height() / 4);
    turnWheel(area, pointer, 4);
    EXPECT_NEAR(area.zoom(), 2.0, 1e-9);
    EXPECT_TRUE(area.overview().has_value());
    const display::PictureView zoomed = viewOf(w, picture);
    EXPECT_NEAR(zoomed.source.width(), 960, 2);
    // Zoomed at the upper left quarter: the part shown starts between the
    // picture's left edge and the middle.
    EXPECT_GT(zoomed.source.left(), 0);
    EXPECT_LT(zoomed.source.left(), 480);

    // The picture follows the pointer: dragged right, an earlier part shows.
    drag(area, QPoint(area.width() / 2, area.height() / 2), QPoint(area.width() / 2 + 40, area.height() / 2));
    const display::PictureView dragged = viewOf(w, picture);
    const double perClientPixel = 1920.0 / (2.0 * area.width());
    EXPECT_NEAR(zoomed.source.left() - dragged.source.left(), 40 * perClientPixel, 2);
    EXPECT_EQ(dragged.source.top(), zoomed.source.top());

    turnWheel(area, pointer, -4);
    EXPECT_DOUBLE_EQ(area.zoom(), 1.0);
    EXPECT_EQ(viewOf(w, picture).source, QRect(QPoint(0, 0), picture));
    EXPECT_FALSE(area.overview().has_value());
}

TEST_F(PictureViewTest, TheKeysZoomAtTheMiddleAndAltBackspaceShowsTheWholePicture) {
    PlayerWindow& w = playing(hdRecording(), {1920, 1080});
    const QSize picture(1920, 1080);
    viewOf(w, picture);
    for (int i = 0; i < 8; ++i) QTest::keyClick(&w, Qt::Key_Equal, Qt::AltModifier);
    EXPECT_NEAR(w.picture().zoom(), 4.0, 1e-9);
    const display::PictureView view = viewOf(w, picture);
    EXPECT_NEAR(view.source.center().x(), 960, 2);
    EXPECT_NEAR(view.source.center().y(), 540, 2);
    QTest::keyClick(&w, Qt::Key_Minus, Qt::AltModifier);
    EXPECT_NEAR(w.picture().zoom(), 4.0 / display::kZoomStep, 1e-9);
    QTest::keyClick(&w, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(w.picture().zoom(), 1.0);
    EXPECT_EQ(viewOf(w, picture).source, QRect(QPoint(0, 0), picture));
}

TEST_F(PictureViewTest, TheZoomStaysThroughStepsRatesSeeksAndFullScreen) {
    PlayerWindow& w = playing(fixtureRecording(), {352, 288});
    ASSERT_TRUE(pauseOnAKeptPicture());
    const QSize picture(352, 288);
    viewOf(w, picture);
    display::PictureWidget& area = w.picture();
    turnWheel(area, QPoint(area.width() / 3, area.height() / 2), 6);
    const display::PictureView before = viewOf(w, picture);
    const double zoom = area.zoom();
    ASSERT_GT(zoom, 2.0);

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } doings[] = {
        {"a step", Qt::Key_Space, Qt::NoModifier},
        {"rate 2", Qt::Key_2, Qt::NoModifier},
        {"the next tenth", Qt::Key_N, Qt::ControlModifier},
        {"play on", Qt::Key_P, Qt::ControlModifier},
        {"rate 1", Qt::Key_1, Qt::NoModifier},
    };
    for (const auto& doing : doings) {
        QTest::keyClick(&w, doing.key, doing.modifiers);
        // A step ends paused again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.context().state() != PlayState::Step; }, 10'000));
        viewOf(w, picture);  // the pictures that follow
        EXPECT_DOUBLE_EQ(area.zoom(), zoom) << doing.name;
        EXPECT_EQ(viewOf(w, picture).source, before.source) << doing.name;
    }

    ASSERT_NO_FATAL_FAILURE(enterFullScreen(w));
    EXPECT_DOUBLE_EQ(area.zoom(), zoom);
    EXPECT_TRUE(area.overview().has_value());
    QTest::keyClick(&w, Qt::Key_Escape);
    // Back in the window, whose size may differ by a pixel or two: the
    // same part of the picture, about the same point.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.clientSize().width() < w.screen()->geometry().width(); }, 5'000));
    const QRect after = viewOf(w, picture).source;
    EXPECT_NEAR(after.center().x(), before.source.center().x(), 2);
    EXPECT_NEAR(after.center().y(), before.source.center().y(), 2);
    EXPECT_DOUBLE_EQ(area.zoom(), zoom);

    // Another recording's picture starts whole.
    viewOf(w, {1920, 1080});
    EXPECT_DOUBLE_EQ(area.zoom(), 1.0);
}

}  // namespace
}  // namespace halvera::ui::test
