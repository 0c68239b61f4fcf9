// The presenter, called from a thread of its own as the video loop calls it,
// shows its pictures in the picture widget, which paints them on the GUI
// thread, unscaled in the area they were made for: stretched over its whole
// area when asked to, else in their own proportions with black around them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <memory>
#include <optional>
#include <thread>

#include "platform/display/picture_widget.h"
#include "tests/display/test_colours.h"
#include "video/video_presenter.h"

namespace halvera::video {
namespace {

// Keeps one QApplication alive for all tests of the program, as widgets cannot be made without one
// and a process may hold only one at a time.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of SetUp().
        static int argc = 1;
        static char name[] = "video_widget_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    // Ends the application while main() is still running, before static objects are destroyed.
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Counts the paint event and then lets it through, so the widget still paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Lets the GUI thread work until the widget has been painted again.
bool waitForPaint(const PaintCounter& counter, int paintsBefore) {
    QElapsedTimer timer;
    timer.start();
    // Stops at the first new paint or after 5 seconds. `paintsBefore` must be read before the
    // action that should cause the paint, or a quick one would be missed.
    while (counter.paints == paintsBefore && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return counter.paints > paintsBefore;
}

const std::vector<test::TestColour> kBands{test::kRed, test::kGreen, test::kBlue, test::kWhite};

// Presents one picture of bands from a thread of its own.
void presentFromVideoThread(VideoPresenter& presenter, const test::BandPicture& picture, int& result) {
    // The GUI thread stands in join() meanwhile, so present() has to return without waiting for
    // it. The join also makes `result` ready to read and keeps the captured references valid.
    std::thread video([&] { result = presenter.present(picture.luma.data(), picture.cr.data(), picture.cb.data()); });
    video.join();
}

void expectBandsAcross(const QImage& shown) {
    // Samples the middle of each band at the top, centre and bottom rows: at a width of 200 a band
    // is 50 wide and x is 25, 75, 125 and 175. The outer rows show that the picture reaches the
    // widget's edges.
    const int bandWidth = shown.width() / static_cast<int>(kBands.size());
    for (std::size_t band = 0; band < kBands.size(); ++band) {
        const int x = bandWidth * static_cast<int>(band) + bandWidth / 2;
        for (const int y : {0, shown.height() / 2, shown.height() - 1})
            EXPECT_TRUE(test::colourNear(shown.pixelColor(x, y), kBands[band].rgb))
                << kBands[band].name << " at " << x << "," << y;
    }
}

// A picture widget shown at a size with its paints counted, and a presenter
// on it of the 64 x 16 picture of four bands (red, green, blue, white).
class BandsOnWidget : public ::testing::Test {
protected:
    void SetUp() override {
        widget.resize(200, 100);
        widget.show();
        widget.installEventFilter(&counter);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (created) std::thread([&] { presenter.release(); }).join();
    }
    void createPresenter() {
        std::thread([&] { created = presenter.create(SurfaceFormat::Yv12, widget.displayHandle(), 64, 16); }).join();
        ASSERT_TRUE(created);
    }
    // Presents the bands from a thread of their own, as the video loop
    // does, and waits for the repaint.
    void presentAndWait() {
        const int paints = counter.paints;
        int result = 0;
        presentFromVideoThread(presenter, picture, result);
        ASSERT_EQ(result, 1);
        ASSERT_TRUE(waitForPaint(counter, paints)) << "no repaint after present";
    }

    display::PictureWidget widget;
    PaintCounter counter;
    VideoPresenter presenter;
    const test::BandPicture picture = test::makeBands(64, 16, kBands);  // 4:1
    bool created = false;
};

TEST_F(BandsOnWidget, ShowsPresentedPicturesStretchedOverItsWholeArea) {
    widget.setStretched(true);
    EXPECT_TRUE(test::colourNear(widget.grab().toImage().pixelColor(100, 50), Qt::black, 0));
    ASSERT_NO_FATAL_FAILURE(createPresenter());

    for (const QSize size : {QSize(200, 100), QSize(320, 40)}) {
        widget.resize(size);
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(presentAndWait());
        const QImage shown = widget.grab().toImage();
        ASSERT_EQ(shown.size(), size);
        expectBandsAcross(shown);
    }

    const int paints = counter.paints;
    widget.clearPicture();
    ASSERT_TRUE(waitForPaint(counter, paints));
    EXPECT_TRUE(test::colourNear(widget.grab().toImage().pixelColor(100, 20), Qt::black, 0));
}

TEST_F(BandsOnWidget, KeepsThePicturesProportionsOnBlackUnlessStretched) {
    ASSERT_NO_FATAL_FAILURE(createPresenter());
    ASSERT_NO_FATAL_FAILURE(presentAndWait());
    // 200 x 50 in the middle, black above and below.
    const QImage shown = widget.grab().toImage();
    EXPECT_TRUE(test::colourNear(shown.pixelColor(100, 10), Qt::black, 0));
    EXPECT_TRUE(test::colourNear(shown.pixelColor(100, 90), Qt::black, 0));
    expectBandsAcross(shown.copy(0, 26, 200, 48));

    widget.setStretched(true);
    ASSERT_NO_FATAL_FAILURE(presentAndWait());
    expectBandsAcross(widget.grab().toImage().copy(0, 2, 200, 96));
}

TEST_F(BandsOnWidget, AZoomedViewShowsTheWholePictureSmallInItsOverview) {
    widget.resize(400, 200);
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(createPresenter());
    ASSERT_NO_FATAL_FAILURE(presentAndWait());
    for (int i = 0; i < 4; ++i) widget.zoomIn();  // twice the size, at the middle: green and blue on screen
    ASSERT_NO_FATAL_FAILURE(presentAndWait());

    const std::optional<display::Overview> overview = widget.overview();
    ASSERT_TRUE(overview.has_value());
    const QImage shown = widget.grab().toImage();
    const QRect small = overview->picture;
    // The red and white bands outside the part on screen, shaded; the
    // green and blue ones in it, as they are.
    const QColor red = shown.pixelColor(small.left() + small.width() / 8, small.center().y());
    const QColor white = shown.pixelColor(small.right() - small.width() / 8, small.center().y());
    EXPECT_GT(red.red(), red.green() + 60);
    EXPECT_GT(red.red(), red.blue() + 60);
    EXPECT_LT(red.red(), 200);
    EXPECT_GT(white.red(), 80);
    EXPECT_LT(white.red(), 200);
    EXPECT_TRUE(test::colourNear(shown.pixelColor(small.left() + small.width() * 3 / 8, small.center().y()),
                                 test::kGreen.rgb));
    EXPECT_TRUE(test::colourNear(shown.pixelColor(small.left() + small.width() * 5 / 8, small.center().y()),
                                 test::kBlue.rgb));
}

// A picture made for an area of the client is painted there as it is, not
// scaled, and the client around it is black.
TEST(PictureWidget, PaintsAPictureUnscaledInItsAreaWithBlackAround) {
    display::PictureWidget widget;
    widget.resize(200, 100);
    widget.show();
    PaintCounter counter;
    widget.installEventFilter(&counter);
    QCoreApplication::processEvents();

    QImage picture(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 4, y * 6, 200));
    const QRect area(30, 20, 60, 40);
    const int paints = counter.paints;
    widget.showPicture(picture, area);
    ASSERT_TRUE(waitForPaint(counter, paints));
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(200, 100));
    EXPECT_EQ(shown.copy(area), picture) << "painted pixel for pixel";
    for (const QPoint outside : {QPoint(0, 0), QPoint(29, 30), QPoint(90, 30), QPoint(50, 19), QPoint(50, 60),
                                 QPoint(199, 99)})
        EXPECT_TRUE(test::colourNear(shown.pixelColor(outside), Qt::black, 0)) << outside.x() << "," << outside.y();
}

TEST(PictureWidget, APresenterOutlivingItsWidgetFailsQuietly) {
    auto widget = std::make_unique<display::PictureWidget>();
    widget->resize(50, 50);
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, widget->displayHandle(), 64, 16));
    const test::BandPicture picture = test::makeBands(64, 16, kBands);
    // The presenter still holds the display handle of the widget destroyed here.
    widget.reset();
    // Starts at -1 so that the 0 expected below can only come from present().
    int result = -1;
    presentFromVideoThread(presenter, picture, result);
    EXPECT_EQ(result, 0);
    // Delivers whatever may still be queued, which must not reach the destroyed widget.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace halvera::video

// GoogleTest takes ownership of the environment, hence no delete, and runs its SetUp() before the
// first test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new halvera::video::QtApplication);
    return RUN_ALL_TESTS();
}
