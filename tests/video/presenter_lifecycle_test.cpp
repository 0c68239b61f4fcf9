// Creating, presenting with nothing to do, following the window's size,
// releasing and destroying the presenter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/display/capturing_window.h"
#include "tests/display/faulty_display.h"
#include "tests/display/test_colours.h"
#include "video/video_presenter.h"

namespace halvera::video {
namespace {

// The picture is built on the first call and kept until the program ends, so the plane pointers
// taken from it stay valid. It is 16 x 8, and present is handed bare pointers without sizes, so
// give it only to a presenter made for 16 x 8 or to one that is not ready.
const test::BandPicture& greenPicture() {
    static const test::BandPicture picture = test::makeBands(16, 8, {test::kGreen});
    return picture;
}

// The Cr plane goes before the Cb plane, as present takes them. The result is 1 both when a
// picture was shown and when there was nothing to do, so a test that must tell these apart also
// looks at the window's picture count.
int presentGreen(VideoPresenter& presenter) {
    const test::BandPicture& p = greenPicture();
    return presenter.present(p.luma.data(), p.cr.data(), p.cb.data());
}

TEST(PresenterCreate, AWindowOfZeroOrAllOnesFailsBeforeAnythingIsMade) {
    test::FaultyDisplay device;
    for (const display::WindowHandle window : {0u, 0xFFFFFFFFu}) {
        // Read anew in each round, because the one device serves both window values and its counts
        // run on.
        const std::uint64_t displays = device.counts().displaysCreated;
        VideoPresenter presenter;
        EXPECT_FALSE(presenter.create(SurfaceFormat::Yv12, window, 16, 8)) << window;
        EXPECT_EQ(device.counts().displaysCreated, displays) << window;
        EXPECT_FALSE(presenter.isReady());
        // A presenter that holds nothing has nothing to do, which counts as success: 1, not 0.
        EXPECT_EQ(presentGreen(presenter), 1);
    }
}

// Each case spoils one argument and keeps the others usable, so a failed create can be put down to
// that argument alone.
TEST(PresenterCreate, FailsForAnUnknownWindowFormatOrSize) {
    test::CapturingWindow window(QSize(16, 16));
    struct Case {
        const char* name;
        // A plain number rather than a SurfaceFormat, so that the table can hold 3, which create
        // must refuse; the cast is made at the call.
        std::uint32_t format;
        display::WindowHandle window;
        std::uint32_t width, height;
    };
    // The unknown handle is made from a live one plus 1000, so the window itself exists while the
    // handle asked for is another.
    for (const Case& c : {Case{"unknown window", 2, window.handle() + 1000, 16, 8},
                          Case{"unknown format", 3, window.handle(), 16, 8},
                          Case{"zero width", 2, window.handle(), 0, 8},
                          Case{"zero height", 2, window.handle(), 16, 0},
                          Case{"too wide", 2, window.handle(), 4097, 8}}) {
        VideoPresenter presenter;
        EXPECT_FALSE(presenter.create(static_cast<SurfaceFormat>(c.format), c.window, c.width, c.height)) << c.name;
        EXPECT_FALSE(presenter.isReady()) << c.name;
        EXPECT_EQ(presentGreen(presenter), 1) << c.name;
        EXPECT_EQ(window.pictureCount(), 0) << c.name;
        // Release must also be harmless after a create that failed; the destructor then runs on
        // the same emptied presenter.
        presenter.release();
    }
}

// No release is called here: the presenter is destroyed at the end of each round while its window
// lives on, and the next round makes a new one on the same window.
TEST(PresenterCreate, MakesSurfacesInEachFormat) {
    test::CapturingWindow window(QSize(16, 16));
    for (const SurfaceFormat format : {SurfaceFormat::Yuy2, SurfaceFormat::Rgb32, SurfaceFormat::Yv12}) {
        VideoPresenter presenter;
        EXPECT_TRUE(presenter.create(format, window.handle(), 16, 8)) << static_cast<int>(format);
        EXPECT_EQ(presenter.width(), 16u);
        EXPECT_EQ(presenter.height(), 8u);
        EXPECT_EQ(presenter.window(), window.handle());
    }
}

TEST(PresenterPresent, AMissingPlaneShowsNothingAndGivesOne) {
    test::FaultyDisplay device;
    test::CapturingWindow window(QSize(16, 16));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 8));
    const test::BandPicture& p = greenPicture();
    // Read after create, so that only what the three calls below do is compared.
    const std::uint64_t blits = device.counts().blits;
    EXPECT_EQ(presenter.present(nullptr, p.cr.data(), p.cb.data()), 1);
    EXPECT_EQ(presenter.present(p.luma.data(), nullptr, p.cb.data()), 1);
    EXPECT_EQ(presenter.present(p.luma.data(), p.cr.data(), nullptr), 1);
    EXPECT_EQ(device.counts().blits, blits);
    EXPECT_EQ(window.pictureCount(), 0);
}

// The picture is 2:1 like the first window size, but 30 x 200 and 1 x 1 are not. If proportions
// were kept, 30 x 200 would have bands of another colour at the top and bottom, and the corner
// checks would fail.
TEST(PresenterPresent, ThePictureFillsTheWholeClientAreaWhateverItsShape) {
    test::CapturingWindow window(QSize(100, 50));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 8));
    for (const QSize size : {QSize(100, 50), QSize(30, 200), QSize(1, 1)}) {
        window.resize(size);
        ASSERT_EQ(presentGreen(presenter), 1);
        const QImage shown = window.lastPicture();
        ASSERT_EQ(shown.size(), size);
        // Opposite corners, for example (0, 0) and (99, 49) at 100 x 50; at 1 x 1 both are the
        // same pixel.
        for (const QPoint corner : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)})
            EXPECT_TRUE(test::colourNear(shown.pixelColor(corner), test::kGreen.rgb));
    }
}

// The paused picture is presented every 40 ms: once on screen, it is not
// converted and painted again until something changes.
TEST(PresenterPresent, ThePictureOnScreenIsShownAgainOnlyWhenSomethingChanged) {
    test::FaultyDisplay device;
    test::CapturingWindow window(QSize(32, 16));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 8));
    const test::BandPicture blue = test::makeBands(16, 8, {test::kBlue});
    test::BandPicture blueButLastByte = blue;
    // One step in the last byte of the last plane handed over: a comparison that stopped early or
    // left out a plane would take this for the picture already shown. The cast wraps 255 to 0,
    // which still differs.
    blueButLastByte.cb.back() = static_cast<std::uint8_t>(blueButLastByte.cb.back() + 1);
    struct Step {
        const char* what;
        std::function<void()> before;
        // Held by reference, so the pictures must outlive the steps.
        const test::BandPicture& picture;
        // A running total, not the number added by the step: a step that repeats the total before
        // it expects nothing new on the window.
        int pictures;  // the window's picture count afterwards
    };
    // The order matters, as each total builds on the steps before. Blue brings it to 2, the resize
    // to 3 and the lost surface to 4 with the same bytes; presenting blue once more leaves it at
    // 4.
    const std::vector<Step> steps = {
        {"first picture", [] {}, greenPicture(), 1},
        {"same picture again", [] {}, greenPicture(), 1},
        {"and again", [] {}, greenPicture(), 1},
        {"another picture", [] {}, blue, 2},
        {"same picture, window resized", [&] { window.resize(QSize(40, 20)); }, blue, 3},
        {"same picture, surface lost", [&] { device.loseAllSurfaces(); }, blue, 4},
        {"same picture once more", [] {}, blue, 4},
        {"only the last chroma byte differs", [] {}, blueButLastByte, 5},
    };
    for (const Step& step : steps) {
        step.before();
        EXPECT_EQ(presenter.present(step.picture.luma.data(), step.picture.cr.data(), step.picture.cb.data()), 1)
            << step.what;
        EXPECT_EQ(window.pictureCount(), step.pictures) << step.what;
    }
    // The window has been 40 x 20 since the resize step, so this is its middle. One step of chroma
    // is small enough to still pass as blue.
    EXPECT_TRUE(test::colourNear(window.lastPicture().pixelColor(20, 10), test::kBlue.rgb));

    presenter.release();  // a new run shows its first picture whatever the last run showed
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 8));
    EXPECT_EQ(presenter.present(blue.luma.data(), blue.cr.data(), blue.cb.data()), 1);
    EXPECT_EQ(window.pictureCount(), 6);
}

// The presenter was made on a live window, so this is a real failure and gives 0, unlike
// presenting on an empty presenter, which gives 1.
TEST(PresenterPresent, GivesZeroWhenTheWindowIsGone) {
    auto window = std::make_unique<test::CapturingWindow>(QSize(16, 16));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window->handle(), 16, 8));
    window.reset();
    EXPECT_EQ(presentGreen(presenter), 0);
}

// Each run presents twice, but the second call comes after release and shows nothing, so three
// runs leave 3 pictures, not 6. The same green picture counts again in each run because release
// forgets what was on screen. The second release meets a presenter that is already empty.
TEST(PresenterLifecycle, ReleaseEmptiesThePresenterForTheNextRun) {
    test::CapturingWindow window(QSize(16, 16));
    VideoPresenter presenter;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 8));
        EXPECT_EQ(presentGreen(presenter), 1);
        presenter.release();
        EXPECT_FALSE(presenter.isReady());
        EXPECT_EQ(presentGreen(presenter), 1);
        presenter.release();
    }
    EXPECT_EQ(window.pictureCount(), 3);
}

}  // namespace
}  // namespace halvera::video
