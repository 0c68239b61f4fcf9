// Blits: an off-screen YV12 surface converted to RGB, stretched over the
// destination and handed to the clip window.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "platform/display/display.h"
#include "platform/display/display_device.h"
#include "tests/display/capturing_window.h"
#include "tests/display/test_colours.h"

namespace halvera::display {
namespace {

using test::BandPicture;
using test::CapturingWindow;

// Writes a picture into a YV12 surface by its layout: V plane after the
// luma plane, U plane after the V plane.
void fill(OffscreenSurface& surface, const BandPicture& picture) {
    SurfaceDescription d;
    // ASSERT_ macros return from the enclosing function, which must be void; a failure here ends
    // fill alone and the calling test carries on.
    ASSERT_EQ(surface.lock(d), DisplayResult::Ok);
    const Yv12Layout layout = yv12Layout(d.pitch, d.height);
    // Rows are copied one by one because the surface steps by its pitch, while the picture's rows
    // lie width bytes apart.
    for (std::uint32_t y = 0; y < d.height; ++y)
        std::memcpy(d.memory + std::int64_t{d.pitch} * y, &picture.luma[y * picture.width], d.width);
    for (std::uint32_t y = 0; y < d.height / 2; ++y) {
        // The source index is (y * width) / 2, which is the start of chroma row y only while the
        // picture's width is even, as it is in each case here.
        std::memcpy(d.memory + layout.vOffset + std::int64_t{layout.chromaPitch} * y, &picture.cr[y * picture.width / 2],
                    d.width / 2);
        std::memcpy(d.memory + layout.uOffset + std::int64_t{layout.chromaPitch} * y, &picture.cb[y * picture.width / 2],
                    d.width / 2);
    }
    ASSERT_EQ(surface.unlock(), DisplayResult::Ok);
}

// Members are destroyed in reverse order, so both surfaces go before the display that created
// them.
struct BlitChain {
    std::unique_ptr<Display> display;
    std::unique_ptr<PrimarySurface> primary;
    std::unique_ptr<OffscreenSurface> offscreen;
};

// Builds the chain in the order display, window, primary surface, clip, off-screen surface. It
// returns a value, so it can only use EXPECT_: a failed step is reported, but the steps after it
// still run.
BlitChain makeBlitChain(WindowHandle window, std::uint32_t width, std::uint32_t height) {
    BlitChain chain{Display::create(), nullptr, nullptr};
    EXPECT_EQ(chain.display->setCooperativeWindow(window), DisplayResult::Ok);
    EXPECT_EQ(chain.display->createPrimarySurface(chain.primary), DisplayResult::Ok);
    EXPECT_EQ(chain.primary->clipToWindow(window), DisplayResult::Ok);
    EXPECT_EQ(chain.display->createOffscreenSurface(PixelFormat::Yv12, width, height, chain.offscreen),
              DisplayResult::Ok);
    return chain;
}

Rect whole(const OffscreenSurface& surface) {
    return {0, 0, static_cast<std::int32_t>(surface.width()), static_cast<std::int32_t>(surface.height())};
}

struct StretchCase {
    std::uint32_t sourceWidth, sourceHeight;
    int windowWidth, windowHeight;
};

void PrintTo(const StretchCase& c, std::ostream* out) {
    *out << c.sourceWidth << "x" << c.sourceHeight << " over " << c.windowWidth << "x" << c.windowHeight;
}

class StretchBlit : public ::testing::TestWithParam<StretchCase> {};

// Four bands go in and the window's last picture is sampled at the centre of each band, away from
// the borders where a stretch may blend two colours.
TEST_P(StretchBlit, FillsTheWholeDestinationWithTheSourceStretched) {
    const StretchCase& c = GetParam();
    const std::vector<test::TestColour> bands{test::kRed, test::kGreen, test::kBlue, test::kWhite};
    CapturingWindow window(QSize(c.windowWidth, c.windowHeight));
    BlitChain chain = makeBlitChain(window.handle(), c.sourceWidth, c.sourceHeight);
    fill(*chain.offscreen, test::makeBands(c.sourceWidth, c.sourceHeight, bands));

    const std::optional<Rect> destination = clientRect(window.handle());
    ASSERT_TRUE(destination);
    ASSERT_EQ(chain.primary->blit(*destination, *chain.offscreen, whole(*chain.offscreen)), DisplayResult::Ok);

    const QImage shown = window.lastPicture();
    ASSERT_EQ(shown.size(), QSize(c.windowWidth, c.windowHeight));
    // Rounded down: a window 37 wide gives bands of 9 and sample columns 4, 13, 22 and 31, still
    // well inside the true bands of 9.25.
    const int bandWidth = c.windowWidth / static_cast<int>(bands.size());
    for (std::size_t band = 0; band < bands.size(); ++band) {
        const int x = bandWidth * static_cast<int>(band) + bandWidth / 2;
        // The first and last rows show that the stretch reaches both edges; for a height of 301
        // the rows are 0, 150 and 300.
        for (const int y : {0, c.windowHeight / 2, c.windowHeight - 1})
            EXPECT_TRUE(test::colourNear(shown.pixelColor(x, y), bands[band].rgb))
                << bands[band].name << " at " << x << "," << y;
    }
}

// An enlargement, an unscaled copy, a reduction, and a mixed case slightly narrower but ten times
// taller. Each source width divides by four into even bands, so no chroma sample straddles two
// colours.
INSTANTIATE_TEST_SUITE_P(Sizes, StretchBlit,
                         ::testing::Values(StretchCase{64, 16, 400, 100}, StretchCase{352, 288, 352, 288},
                                           StretchCase{704, 576, 160, 60}, StretchCase{40, 30, 37, 301}));

TEST(StretchBlitRefusal, TheBlitNeedsAWholeUnlockedSourceAndAWindow) {
    // Held by pointer so that the window can be destroyed before the chain at the end of the test.
    auto window = std::make_unique<CapturingWindow>(QSize(32, 32));
    BlitChain chain = makeBlitChain(window->handle(), 16, 16);
    const Rect destination{0, 0, 32, 32};
    const Rect source = whole(*chain.offscreen);

    // The source is 16x16, so an 8x8 part of it is refused even though it lies inside the surface.
    EXPECT_EQ(chain.primary->blit(destination, *chain.offscreen, Rect{0, 0, 8, 8}), DisplayResult::InvalidRequest);
    SurfaceDescription d;
    ASSERT_EQ(chain.offscreen->lock(d), DisplayResult::Ok);
    EXPECT_EQ(chain.primary->blit(destination, *chain.offscreen, source), DisplayResult::SurfaceBusy);
    // Unlocked before the surface is marked lost, so that the next refusal has the loss as its
    // only cause.
    ASSERT_EQ(chain.offscreen->unlock(), DisplayResult::Ok);
    chain.offscreen->markLost();
    EXPECT_EQ(chain.primary->blit(destination, *chain.offscreen, source), DisplayResult::SurfaceLost);
    ASSERT_EQ(chain.offscreen->restore(), DisplayResult::Ok);
    // None of the three refused blits may have reached the window.
    EXPECT_EQ(window->pictureCount(), 0);

    // A blit to a default rectangle succeeds yet shows nothing, so the count stays at 0 until the
    // real blit after it.
    EXPECT_EQ(chain.primary->blit(Rect{}, *chain.offscreen, source), DisplayResult::Ok);
    EXPECT_EQ(window->pictureCount(), 0);
    EXPECT_EQ(chain.primary->blit(destination, *chain.offscreen, source), DisplayResult::Ok);
    EXPECT_EQ(window->pictureCount(), 1);

    window.reset();
    EXPECT_EQ(chain.primary->blit(destination, *chain.offscreen, source), DisplayResult::Failed);
}

// Sends three colours through one off-screen surface and keeps each picture the window received.
// QImage copies share their pixels, so a converter that wrote into a buffer still held would
// change the earlier pictures too.
TEST(StretchBlitReuse, APictureTheWindowStillHoldsIsNeverOverwritten) {
    CapturingWindow window(QSize(8, 8));
    BlitChain chain = makeBlitChain(window.handle(), 8, 8);
    const Rect destination{0, 0, 8, 8};
    std::vector<QImage> kept;
    for (const test::TestColour& colour : {test::kRed, test::kGreen, test::kBlue}) {
        fill(*chain.offscreen, test::makeBands(8, 8, {colour}));
        ASSERT_EQ(chain.primary->blit(destination, *chain.offscreen, whole(*chain.offscreen)), DisplayResult::Ok);
        kept.push_back(window.lastPicture());
    }
    // Checked only after the last blit, since an overwrite of the first picture could not show any
    // earlier.
    EXPECT_TRUE(test::colourNear(kept[0].pixelColor(4, 4), test::kRed.rgb));
    EXPECT_TRUE(test::colourNear(kept[1].pixelColor(4, 4), test::kGreen.rgb));
    EXPECT_TRUE(test::colourNear(kept[2].pixelColor(4, 4), test::kBlue.rgb));
}

}  // namespace
}  // namespace halvera::display
