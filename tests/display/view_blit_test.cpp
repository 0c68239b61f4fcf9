// A blit of a zoomed view: an area that reaches a little past the client
// (where whole source pixels lie) is converted whole for the window to
// clip; one that reaches far past it is cut to the client.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "tests/display/capturing_window.h"
#include "tests/support/named_cases.h"

namespace halvera::display {
namespace {

class ZoomedWindow : public test::CapturingWindow {
public:
    ZoomedWindow(QSize client, PictureView view) : CapturingWindow(client), view_(view) {}
    PictureView pictureView(QSize, double) const override { return view_; }

private:
    PictureView view_;
};

struct OverhangCase {
    const char* name;
    PictureView view;
    QRect shownArea;
};

class ViewBlit : public testing::TestWithParam<OverhangCase> {};

TEST_P(ViewBlit, ConvertsASlightOverhangWholeAndCutsAFarOne) {
    const OverhangCase& c = GetParam();
    ZoomedWindow window(QSize(320, 240), c.view);
    std::unique_ptr<Display> display = Display::create();
    std::unique_ptr<PrimarySurface> primary;
    std::unique_ptr<OffscreenSurface> offscreen;
    ASSERT_EQ(display->setCooperativeWindow(window.handle()), DisplayResult::Ok);
    ASSERT_EQ(display->createPrimarySurface(primary), DisplayResult::Ok);
    ASSERT_EQ(primary->clipToWindow(window.handle()), DisplayResult::Ok);
    ASSERT_EQ(display->createOffscreenSurface(PixelFormat::Yv12, 160, 120, offscreen), DisplayResult::Ok);
    ASSERT_EQ(primary->blit({0, 0, 320, 240}, *offscreen, {0, 0, 160, 120}), DisplayResult::Ok);
    EXPECT_EQ(window.lastArea(), c.shownArea);
    EXPECT_EQ(window.lastPicture().size(), c.shownArea.size());
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewBlit,
    testing::Values(
        // 8x: source pixels 8 screen pixels wide; up to 17 past is slight.
        OverhangCase{"EightTimesOnePixelPast", {QRect(-5, -3, 336, 248), QRect(30, 20, 42, 31)},
                     QRect(-5, -3, 336, 248)},
        OverhangCase{"EightTimesTwoPixelsPast", {QRect(-15, -15, 352, 272), QRect(30, 20, 44, 34)},
                     QRect(-15, -15, 352, 272)},
        OverhangCase{"FarPast", {QRect(-200, -100, 640, 480), QRect(0, 0, 160, 120)}, QRect(0, 0, 320, 240)},
        OverhangCase{"Within", {QRect(10, 20, 300, 200), QRect(0, 0, 160, 120)}, QRect(10, 20, 300, 200)}),
    halvera::test::CaseName{});

}  // namespace
}  // namespace halvera::display
