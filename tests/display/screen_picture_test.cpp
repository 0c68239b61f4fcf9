// The picture widget on a real X server: a picture in shared memory, put
// on the window past Qt's backing store, shows on the screen exactly as the
// same picture in ordinary memory does through Qt, black around it, with
// what is drawn over it (a child label as the recorder's clock is, the zoom
// overview) drawn the same, and it stays so as pictures come and go and
// the widget goes between the two ways of painting (the first shared
// picture itself through Qt, while the widget's own window is made).
// Runs under scripts/with-x-server.sh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <chrono>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "platform/display/picture_widget.h"
#include "platform/display/stretch_converter.h"
#include "platform/display/x11_shared_images.h"
#include "tests/support/named_cases.h"

namespace halvera::display {
namespace {

using halvera::test::PrintTo;

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "display_screen_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

const QSize kClient(320, 240);

// Noise, so that any pixel out of place shows.
void fillWithNoise(QImage& image, unsigned seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
}

// Writes `pixels` into the memory of `target` itself (held elsewhere too).
QImage sameIn(QImage target, const QImage& pixels) {
    auto* bits = const_cast<uchar*>(target.constBits());
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(bits + y * target.bytesPerLine(), pixels.constScanLine(y), static_cast<std::size_t>(pixels.width()) * 4);
    return target;
}

struct ScreenCase {
    const char* name;
    QSize picture;
    QRect area;  // where it is shown in the client, which clips it
    bool label;  // a child label over the picture's corner
    bool zoomed;  // zoomed in, with the overview drawn over the picture
};

class OnScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(sharedImagesAvailable()) << "the X server has no usable MIT-SHM";
        widget_ = std::make_unique<PictureWidget>();
        widget_->setFixedSize(kClient);
        widget_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
        // The first shared picture goes through Qt; the widget's own window
        // is made after it, and the next ones go on screen.
        QImage first = makeSharedImage(kClient.width(), kClient.height());
        ASSERT_FALSE(first.isNull());
        first.fill(Qt::gray);
        show(first, QRect(QPoint(0, 0), kClient));
        EXPECT_FALSE(widget_->testAttribute(Qt::WA_PaintOnScreen));
        EXPECT_EQ(onScreen().pixel(5, 5), first.pixel(5, 5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->testAttribute(Qt::WA_NativeWindow); }, 10'000));
    }

    // Shows `picture` at `area` and waits for its paint.
    void show(const QImage& picture, QRect area) {
        const int before = widget_->paintCount();
        widget_->showPicture(picture, area);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->paintCount() > before; }, 10'000));
        // Changes the picture asked for (children, the way of painting) are
        // painted by the next paint that was asked for meanwhile.
        QCoreApplication::processEvents();
    }

    // A shared picture of noise over the whole client, shown; `pristine`
    // holds its bytes for writing it anew before it is shown again, as the
    // converter does.
    struct NoisePicture {
        QImage shared;
        QImage pristine;
        QRect area;
    };
    NoisePicture showNoise(unsigned seed) {
        NoisePicture noise{makeSharedImage(kClient.width(), kClient.height()), {}, QRect(QPoint(0, 0), kClient)};
        if (noise.shared.isNull()) return noise;
        fillWithNoise(noise.shared, seed);
        noise.pristine = noise.shared.copy();
        show(noise.shared, noise.area);
        return noise;
    }

    QImage onScreen() const {
        return widget_->screen()->grabWindow(widget_->winId(), 0, 0, kClient.width(), kClient.height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<PictureWidget> widget_;
};

class ScreenPicture : public OnScreen, public testing::WithParamInterface<ScreenCase> {};

// The largest difference of any channel of any pixel inside or outside `part`.
int largestDifference(const QImage& a, const QImage& b, const QRect& part, bool inside) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (part.contains(x, y) != inside) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

TEST_P(ScreenPicture, SharedPictureShowsAsQtShowsItsCopy) {
    const ScreenCase& c = GetParam();
    QLabel* label = nullptr;
    if (c.label) {
        label = new QLabel(QStringLiteral("00:00:02.9  (no clock)"), widget_.get());
        label->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 150); padding: 1px 4px; }"));
        label->adjustSize();
        label->move(0, kClient.height() - label->height());
        label->show();
    }
    if (c.zoomed) {
        widget_->pictureView(c.picture, 1.0);
        widget_->zoomIn();
        widget_->zoomIn();
        ASSERT_TRUE(widget_->overview().has_value());
    }
    QImage shared = makeSharedImage(c.picture.width(), c.picture.height());
    ASSERT_FALSE(shared.isNull());
    fillWithNoise(shared, static_cast<unsigned>(c.picture.width() * 7 + c.picture.height()));
    const QImage ordinary = sameIn(StretchConverter::makeTarget(c.picture.width(), c.picture.height()), shared);
    const QImage expected = ordinary.copy();

    // Through Qt first, then from shared memory, then through Qt again.
    show(ordinary, c.area);
    EXPECT_FALSE(widget_->testAttribute(Qt::WA_PaintOnScreen));
    const QImage throughQt = onScreen();
    show(shared, c.area);
    EXPECT_TRUE(widget_->testAttribute(Qt::WA_PaintOnScreen));
    const QImage fromShared = onScreen();
    // Painted again, the same picture drawn over again: nothing drawn twice.
    const int before = widget_->paintCount();
    widget_->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->paintCount() > before; }, 10'000));
    const QImage paintedAgain = onScreen();
    if (label != nullptr) {
        // The clock goes on: drawn anew over the same picture.
        label->setText(QStringLiteral("00:00:03.0  (no clock)"));
        label->adjustSize();
        // A picture shown is written anew first, as the converter does.
        sameIn(shared, expected);
        show(shared, c.area);
        const QImage later = onScreen();
        show(ordinary, c.area);
        EXPECT_LE(largestDifference(later, onScreen(), label->geometry(), true), 2) << "the clock drawn anew";
        EXPECT_EQ(largestDifference(later, onScreen(), label->geometry(), false), 0);
        label->setText(QStringLiteral("00:00:02.9  (no clock)"));
        label->adjustSize();
    }
    show(sameIn(StretchConverter::makeTarget(c.picture.width(), c.picture.height()), expected), c.area);
    EXPECT_FALSE(widget_->testAttribute(Qt::WA_PaintOnScreen));
    const QImage throughQtAgain = onScreen();

    // What lies over the picture is blended in another order (an image of
    // the label first): its pixels may differ by a level or two.
    const QRect over = label != nullptr ? label->geometry() : QRect();
    EXPECT_EQ(largestDifference(fromShared, throughQt, over, false), 0);
    EXPECT_EQ(largestDifference(paintedAgain, fromShared, QRect(), false), 0);
    EXPECT_EQ(largestDifference(throughQtAgain, throughQt, QRect(), false), 0);
    if (label != nullptr) {
        EXPECT_LE(largestDifference(fromShared, throughQt, over, true), 2);
    }

    // Outside the overview and the label: the picture itself, black around it.
    QImage plain(kClient, QImage::Format_RGB32);
    plain.fill(Qt::black);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (QRect(QPoint(0, 0), kClient).contains(c.area.topLeft() + QPoint(x, y)))
                plain.setPixel(c.area.topLeft() + QPoint(x, y), expected.pixel(x, y));
    QRect drawnOver = over;
    if (c.zoomed) drawnOver = widget_->overview()->picture;
    EXPECT_EQ(largestDifference(fromShared, plain, drawnOver, false), 0);
    delete label;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ScreenPicture,
    testing::Values(ScreenCase{"WholeClient", {320, 240}, {0, 0, 320, 240}, false, false},
                    ScreenCase{"BarsAbove", {320, 180}, {0, 30, 320, 180}, false, false},
                    ScreenCase{"BarsBeside", {255, 240}, {33, 0, 255, 240}, false, false},
                    ScreenCase{"OddSize", {173, 97}, {51, 70, 173, 97}, false, false},
                    ScreenCase{"PastTheEdges", {336, 248}, {-5, -3, 336, 248}, false, false},
                    ScreenCase{"WithClock", {320, 240}, {0, 0, 320, 240}, true, false},
                    ScreenCase{"Zoomed", {320, 240}, {0, 0, 320, 240}, false, true}),
    halvera::test::CaseName{});

// A child that changes (the clock, ten times a second) is drawn with the
// next picture, at no paint of its own; with no picture coming, the one on
// show is put again with it.
TEST_F(OnScreen, AChildsChangeIsDrawnWithTheNextPictureOrPutAgainOnItsOwn) {
    auto* label = new QLabel(QStringLiteral("00:00:01.0"), widget_.get());
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 150); }"));
    label->adjustSize();
    label->show();
    auto [shared, pristine, area] = showNoise(5);
    ASSERT_FALSE(shared.isNull());
    ASSERT_TRUE(widget_->testAttribute(Qt::WA_PaintOnScreen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget_->childrenToDraw(); }, 10'000));
    const QImage first = onScreen();

    // A wait longer than the test: only the picture can draw the change.
    widget_->setChildrenWaitForPicture(std::chrono::hours(1));
    const int before = widget_->paintCount();
    label->setText(QStringLiteral("00:00:01.1"));
    label->adjustSize();
    // What the change posted is taken, and what that posts in turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(widget_->paintCount(), before) << "the change was painted on its own";
    EXPECT_TRUE(widget_->childrenToDraw());
    sameIn(shared, pristine);  // written anew, as the converter does
    show(shared, area);
    EXPECT_EQ(widget_->paintCount(), before + 1);
    EXPECT_FALSE(widget_->childrenToDraw());
    const QImage second = onScreen();
    EXPECT_GT(largestDifference(second, first, label->geometry(), true), 0) << "the change was not drawn";
    EXPECT_EQ(largestDifference(second, first, label->geometry(), false), 0);

    widget_->setChildrenWaitForPicture(std::chrono::milliseconds(1));
    label->setText(QStringLiteral("00:00:01.2"));
    label->adjustSize();
    const int alone = widget_->paintCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->paintCount() > alone && !widget_->childrenToDraw(); }, 10'000));
    QCoreApplication::processEvents();
    const QImage third = onScreen();
    EXPECT_GT(largestDifference(third, second, label->geometry(), true), 0) << "the change was not put on its own";
    EXPECT_EQ(largestDifference(third, second, label->geometry(), false), 0);
    delete label;
}

// What follows the pictures (the clock) is asked once for each new picture,
// before it is drawn, and what it changes is drawn with that picture.
TEST_F(OnScreen, TheFollowerOfPicturesChangesWhatIsDrawnWithEach) {
    auto* label = new QLabel(QStringLiteral("picture 0"), widget_.get());
    label->adjustSize();
    label->show();
    int asked = 0;
    widget_->setPictureFollower([&] {
        ++asked;
        label->setText(QStringLiteral("picture %1").arg(asked));
        return true;
    });
    widget_->setChildrenWaitForPicture(std::chrono::hours(1));  // only the pictures draw it
    auto [shared, pristine, area] = showNoise(9);
    ASSERT_FALSE(shared.isNull());
    ASSERT_TRUE(widget_->testAttribute(Qt::WA_PaintOnScreen));
    const int afterFirst = asked;
    EXPECT_GE(afterFirst, 1);
    const QImage first = onScreen();

    // Painted again, no new picture: not asked.
    const int before = widget_->paintCount();
    widget_->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->paintCount() > before; }, 10'000));
    EXPECT_EQ(asked, afterFirst);

    sameIn(shared, pristine);
    show(shared, area);
    EXPECT_EQ(asked, afterFirst + 1);
    EXPECT_FALSE(widget_->childrenToDraw());
    const QImage second = onScreen();
    EXPECT_GT(largestDifference(second, first, label->geometry(), true), 0) << "the change was not drawn with it";
    widget_->setPictureFollower({});
    delete label;
}

// Without a picture the widget is black through Qt; a shared picture that
// goes leaves it so again.
TEST_F(OnScreen, BlackWithoutAPicture) {
    QImage shared = makeSharedImage(kClient.width(), kClient.height());
    ASSERT_FALSE(shared.isNull());
    shared.fill(Qt::white);
    show(shared, QRect(QPoint(0, 0), kClient));
    EXPECT_EQ(onScreen().pixel(10, 10), qRgb(255, 255, 255));
    const int before = widget_->paintCount();
    widget_->clearPicture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget_->paintCount() > before && !widget_->testAttribute(Qt::WA_PaintOnScreen); },
                                10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen().pixel(10, 10) == qRgb(0, 0, 0); }, 10'000));
}

}  // namespace
}  // namespace halvera::display

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new halvera::display::QtApplication);
    return RUN_ALL_TESTS();
}
