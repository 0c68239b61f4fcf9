// Where a picture goes in areas of other shapes, and the zoom's mapping
// between picture, screen and overview, with its limits.
#include <gtest/gtest.h>

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cmath>
#include <limits>
#include <ostream>

#include "platform/display/picture_view_geometry.h"
#include "tests/support/named_cases.h"

// Checks the arithmetic that places a picture in a client area, zooms and pans it, and draws up
// the small overview. Tables of named cases give a ViewFrame (picture size, sample aspect, client
// size and an optional stretch flag) with hand-computed rectangles. A PictureZoom holds the zoom
// and position between calls, while the frame is passed in anew each time, so one zoom can be
// asked about several frames. Tests change it by zooming and panning, then read the result through
// view, shownPicture, picturePoint or overviewOf.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}
// GoogleTest finds these printers by argument-dependent lookup, so they have to be in the
// namespace of the Qt types, which the macros open when Qt was built with one.
inline void PrintTo(const QRectF& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}
QT_END_NAMESPACE

namespace halvera::display {
namespace {

using halvera::test::CaseName;
using halvera::test::PrintTo;

// 704 x 12 / 11 = 768, and 768 x 576 is 4:3.
constexpr double kPal43 = 12.0 / 11.0;   // 704x576 samples shown as 4:3
// 704 x 16 / 11 = 1024, and 1024 x 576 is 16:9.
constexpr double kPalWide = 16.0 / 11.0;  // 704x576 samples shown as 16:9

// The tolerance lets the tables give places to two decimals, such as 277.36 for 339 x 144 / 176 =
// 277.3636.
void expectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), 0.01);
    EXPECT_NEAR(actual.top(), expected.top(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

// ---- The placement at zoom 1. ----

struct PlacementCase {
    const char* name;
    ViewFrame frame;
    QRectF area;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, PutsThePictureInItsDisplayProportions) {
    const PlacementCase& c = GetParam();
    // The exact placement is compared before rounding, so an error of a fraction of a pixel shows
    // here even if the rounded area below hides it.
    expectNear(fittedArea(c.frame), c.area);
    // At zoom 1 the whole picture shows over that area, rounded to pixels.
    const PictureView view = PictureZoom().view(c.frame);
    EXPECT_EQ(view.source, QRect(QPoint(0, 0), c.frame.picture));
    EXPECT_EQ(view.area, c.area.toRect());
}

// The picture takes the largest size of its display shape and is centred: 1920x1080 across 1280 is
// 720 tall, leaving (1024 - 720) / 2 = 152 above. A client within a pixel of that shape is filled
// without bars: 1281 wide calls for 720.56 rows and has 721, but 1282 x 720 is two columns too
// wide and gets one on either side. A client of exactly the stored pixels is filled too, whatever
// the sample aspect. An aspect of zero or NaN counts as 1.
INSTANTIATE_TEST_SUITE_P(
    PictureView, Placement,
    testing::Values(
        PlacementCase{"HdOnAFiveByFourScreen", {{1920, 1080}, 1.0, {1280, 1024}}, {0, 152, 1280, 720}},
        PlacementCase{"HdInASquareWindow", {{1920, 1080}, 1.0, {800, 800}}, {0, 175, 800, 450}},
        PlacementCase{"PalOnAWideScreen", {{704, 576}, 1.0, {1280, 720}}, {200, 0, 880, 720}},
        // Stretched over the minimum picture area today: 2x wide, 2.2x tall.
        PlacementCase{"TinyInTheMinimumArea", {{176, 144}, 1.0, {339, 317}}, {0, 19.82, 339, 277.36}},
        PlacementCase{"TinyFittedByTheWindow", {{176, 144}, 1.0, {176, 144}}, {0, 0, 176, 144}},
        // A window fitted into a smaller screen, its height rounded down.
        PlacementCase{"HdFittedIntoTheScreen", {{1920, 1080}, 1.0, {1258, 707}}, {0, 0, 1258, 707}},
        PlacementCase{"OnePixelOffIsStillItsShape", {{1920, 1080}, 1.0, {1281, 721}}, {0, 0, 1281, 721}},
        PlacementCase{"TwoPixelsOffIsNot", {{1920, 1080}, 1.0, {1282, 720}}, {1, 0, 1280, 720}},
        PlacementCase{"PalFourByThreeFullScreen", {{704, 576}, kPal43, {1280, 1024}}, {0, 32, 1280, 960}},
        PlacementCase{"PalWideFullScreen", {{704, 576}, kPalWide, {1280, 1024}}, {0, 152, 1280, 720}},
        PlacementCase{"PalFourByThreeInItsDisplayShape", {{704, 576}, kPal43, {768, 576}}, {0, 0, 768, 576}},
        // A window fitted to the stored pixels shows the picture as it always did.
        PlacementCase{"PalFourByThreeInAWindowOfItsPixels", {{704, 576}, kPal43, {704, 576}}, {0, 0, 704, 576}},
        PlacementCase{"PalFourByThreeInAResizedWindow", {{704, 576}, kPal43, {704, 700}}, {0, 86, 704, 528}},
        PlacementCase{"StretchedOverAnyShape", {{1920, 1080}, 1.0, {1280, 1024}, true}, {0, 0, 1280, 1024}},
        PlacementCase{"NoAspectIsSquare", {{1920, 1080}, 0.0, {1280, 1024}}, {0, 152, 1280, 720}},
        PlacementCase{"NotANumberIsSquare",
                      {{1920, 1080}, std::numeric_limits<double>::quiet_NaN(), {1280, 1024}},
                      {0, 152, 1280, 720}}),
    CaseName{});

TEST(PictureView, NoPictureOrNoClientGivesTheWholeClient) {
    // With no picture size there is no shape to keep, so the area is the whole client instead of
    // an empty one.
    EXPECT_EQ(PictureZoom().view({{}, 1.0, {640, 480}}).area, QRect(0, 0, 640, 480));
    const PictureView empty = PictureZoom().view({{1920, 1080}, 1.0, {0, 0}});
    EXPECT_TRUE(empty.area.isEmpty());
    // The source stays the whole picture even though there is nowhere to show it.
    EXPECT_EQ(empty.source, QRect(0, 0, 1920, 1080));
}

// ---- Zooming at a point. ----

const ViewFrame kHdWindow{{1920, 1080}, 1.0, {1280, 720}};
// The same width as the window, so the same scale of 2/3, but with bars of 152 rows above and
// below at zoom 1.
const ViewFrame kHdFullScreen{{1920, 1080}, 1.0, {1280, 1024}};
// Shown 1280 x 960 at zoom 1, with bars of 32 rows above and below.
const ViewFrame kPalFullScreen{{704, 576}, kPal43, {1280, 1024}};

struct ZoomPointCase {
    const char* name;
    ViewFrame frame;
    QPointF point;
    int steps;  // wheel notches in
};

class ZoomAtPoint : public testing::TestWithParam<ZoomPointCase> {};

TEST_P(ZoomAtPoint, KeepsThePicturePointUnderThePointer) {
    const ZoomPointCase& c = GetParam();
    PictureZoom zoom;
    // Every step is compared with this first point, not with the step before, so small drifts
    // would add up and show.
    const QPointF before = zoom.picturePoint(c.frame, c.point);
    for (int i = 0; i < c.steps; ++i) {
        zoom.zoomAt(c.frame, c.point, kZoomStep);
        const QPointF now = zoom.picturePoint(c.frame, c.point);
        EXPECT_NEAR(now.x(), before.x(), 1e-6) << "step " << i;
        EXPECT_NEAR(now.y(), before.y(), 1e-6) << "step " << i;
    }
    // Steps multiply: the zoom after n notches is the step to the power n.
    EXPECT_NEAR(zoom.zoom(), std::pow(kZoomStep, c.steps), 1e-9);
}

// Points and step counts are chosen so that no limit interferes. On the full screen the HD picture
// is about 856 rows tall after one step, still under 1024 and therefore centred vertically, so a
// point off the middle height would move. The PAL picture already outgrows the screen at the first
// step, 960 to about 1141 rows, so its point may lie off the middle.
INSTANTIATE_TEST_SUITE_P(
    PictureView, ZoomAtPoint,
    testing::Values(ZoomPointCase{"Middle", kHdWindow, {640, 360}, 16},
                    ZoomPointCase{"OffMiddle", kHdWindow, {400, 250}, 12},
                    ZoomPointCase{"Corner", kHdWindow, {0, 0}, 16},
                    ZoomPointCase{"FarCorner", kHdWindow, {1280, 720}, 16},
                    ZoomPointCase{"FullScreenMiddle", kHdFullScreen, {640, 512}, 16},
                    ZoomPointCase{"NonSquareSamples", kPalFullScreen, {300, 500}, 8}),
    CaseName{});

struct ZoomLimitCase {
    const char* name;
    double factor;
    int times;
    double zoom;
};

class ZoomLimits : public testing::TestWithParam<ZoomLimitCase> {};

// The zoom is clamped to 1 to 16 whether the limit is reached in many steps or passed in one.
TEST_P(ZoomLimits, StayWithinOneToSixteen) {
    const ZoomLimitCase& c = GetParam();
    PictureZoom zoom;
    for (int i = 0; i < c.times; ++i) zoom.zoomAtCentre(kHdWindow, c.factor);
    EXPECT_NEAR(zoom.zoom(), c.zoom, 1e-9);
}

// Four steps double the zoom, so sixteen reach 2 to the fourth, 16. A single factor of 100 also
// ends at 16.
INSTANTIATE_TEST_SUITE_P(PictureView, ZoomLimits,
                         testing::Values(ZoomLimitCase{"FourStepsDouble", kZoomStep, 4, 2.0},
                                         ZoomLimitCase{"SixteenStepsAreTheMost", kZoomStep, 16, 16.0},
                                         ZoomLimitCase{"NoFurtherThanSixteen", kZoomStep, 40, 16.0},
                                         ZoomLimitCase{"NoLessThanOne", 1.0 / kZoomStep, 3, 1.0},
                                         ZoomLimitCase{"OneBigStep", 100.0, 1, 16.0}),
                         CaseName{});

TEST(PictureView, ZoomingOutToOneShowsTheWholePictureAgain) {
    PictureZoom zoom;
    for (int i = 0; i < 8; ++i) zoom.zoomAt(kHdFullScreen, {100, 900}, kZoomStep);
    // Leaves an offset behind that must not survive the return to zoom 1.
    zoom.panBy(kHdFullScreen, {300, -200});
    // Zooms out at a different point from the one zoomed in at, so the way back does not simply
    // undo the way in.
    for (int i = 0; i < 8; ++i) zoom.zoomAt(kHdFullScreen, {1000, 100}, 1.0 / kZoomStep);
    // Eight multiplications by the step and eight by its inverse may not give exactly 1 in
    // floating point, yet the picture must count as unzoomed.
    EXPECT_FALSE(zoom.isZoomed());
    const PictureView view = zoom.view(kHdFullScreen);
    // The centred placement with its bars is back, with nothing left of the pan.
    EXPECT_EQ(view.area, QRect(0, 152, 1280, 720));
    EXPECT_EQ(view.source, QRect(0, 0, 1920, 1080));
}

TEST(PictureView, ResetReturnsToTheWholePicture) {
    PictureZoom zoom;
    zoom.zoomAt(kHdWindow, {10, 10}, 8.0);
    zoom.reset();
    EXPECT_EQ(zoom.view(kHdWindow).source, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(zoom.view(kHdWindow).area, QRect(0, 0, 1280, 720));
}

// ---- The part shown, edges and pans. ----

struct ShownCase {
    const char* name;
    ViewFrame frame;
    QPointF point;  // zoomed at
    double factor;
    // In client pixels; positive values move the picture right and down, which uncovers its left
    // and upper parts.
    QPointF pan;
    QRect area;
    QRect source;
};

class ShownPart : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownPart, ShowsThePartUnderTheClient) {
    const ShownCase& c = GetParam();
    PictureZoom zoom;
    zoom.zoomAt(c.frame, c.point, c.factor);
    // Panned after the zoom, since at zoom 1 the picture in the window has nothing outside the
    // client to move into view.
    zoom.panBy(c.frame, c.pan);
    const PictureView view = zoom.view(c.frame);
    EXPECT_EQ(view.area, c.area);
    EXPECT_EQ(view.source, c.source);
}

// At zoom 2 a source pixel is 2 x 1280 / 1920 = 4/3 client pixels, so 1280 x 720 shows 960 x 540
// of the source. Panning down by 50 moves 37.5 source rows, from 270 to 232.5. The source then
// starts at the even row 232 and ends at 773, the next whole row after 772.5, which is 541 rows.
// Their place runs from -0.67 to 720.67, rounded to -1 and 721, hence a height of 722. Pans past
// an edge stop there.
INSTANTIATE_TEST_SUITE_P(
    PictureView, ShownPart,
    testing::Values(
        ShownCase{"TwiceAtTheMiddle", kHdWindow, {640, 360}, 2.0, {}, {0, 0, 1280, 720}, {480, 270, 960, 540}},
        ShownCase{"TwiceAtTheTopLeft", kHdWindow, {0, 0}, 2.0, {}, {0, 0, 1280, 720}, {0, 0, 960, 540}},
        ShownCase{"TwiceAtTheBottomRight", kHdWindow, {1280, 720}, 2.0, {}, {0, 0, 1280, 720}, {960, 540, 960, 540}},
        // From an even column: 404, one pixel before the 405th.
        ShownCase{"PannedRightByAHundred", kHdWindow, {640, 360}, 2.0, {100, 0}, {-1, 0, 1281, 720},
                  {404, 270, 961, 540}},
        ShownCase{"PannedDownByFifty", kHdWindow, {640, 360}, 2.0, {0, 50}, {0, -1, 1280, 722},
                  {480, 232, 960, 541}},
        ShownCase{"PannedPastTheLeftEdge", kHdWindow, {640, 360}, 2.0, {5000, 0}, {0, 0, 1280, 720},
                  {0, 270, 960, 540}},
        ShownCase{"PannedPastTheBottomEdge", kHdWindow, {640, 360}, 2.0, {0, -5000}, {0, 0, 1280, 720},
                  {480, 540, 960, 540}},
        // Over the black bar, the zoomed picture still covers the screen
        // from edge to edge where it has grown past it.
        ShownCase{"AtTheTopBarFullScreen", kHdFullScreen, {640, 10}, 2.0, {}, {0, 0, 1280, 1024},
                  {480, 0, 960, 768}},
        // Grown less than the bars: still centred that way, panned the other.
        ShownCase{"SlightZoomKeepsTheBars", kHdFullScreen, {640, 512}, 1.25, {0, 300}, {0, 62, 1280, 900},
                  {192, 0, 1536, 1080}},
        ShownCase{"SlightZoomPansAcross", kHdFullScreen, {640, 512}, 1.25, {-5000, 0}, {0, 62, 1280, 900},
                  {384, 0, 1536, 1080}}),
    CaseName{});

TEST(PictureView, SixteenTimesOverhangsByLessThanTwoEnlargedPixels) {
    // The area is the exact place of whole source pixels from an even one;
    // it may reach past the client, by less than two enlarged pixels, and
    // pans smoothly.
    PictureZoom zoom;
    zoom.zoomAtCentre(kHdFullScreen, 16.0);
    // Client pixels for one source pixel, about 10.67.
    const double enlarged = 16.0 * 1280.0 / 1920.0;
    // Each pan moves about 0.28 source pixels across and 0.19 down, so the steps pass through many
    // fractional positions and over both even and odd pixels.
    for (int step = 0; step < 40; ++step) {
        zoom.panBy(kHdFullScreen, {3.0, 2.0});
        const PictureView view = zoom.view(kHdFullScreen);
        const QRectF shown = zoom.shownPicture(kHdFullScreen);
        EXPECT_LE(view.area.left(), 0);
        EXPECT_LE(view.area.top(), 0);
        // Left plus width is used because QRect::right() is one less than that, for historical
        // reasons in Qt.
        EXPECT_GE(view.area.left() + view.area.width(), 1280);
        EXPECT_GE(view.area.top() + view.area.height(), 1024);
        // Starting on an even source pixel can add up to two enlarged pixels on this side; the far
        // side only rounds up to a whole pixel, so its bound further down is one.
        EXPECT_GT(view.area.left(), -2 * enlarged);
        EXPECT_GT(view.area.top(), -2 * enlarged);
        EXPECT_LT(view.area.left() + view.area.width(), 1280 + enlarged);
        EXPECT_LT(view.area.top() + view.area.height(), 1024 + enlarged);
        EXPECT_EQ(view.source.left() % 2, 0);
        EXPECT_EQ(view.source.top() % 2, 0);
        // The area is where the source pixels lie, to a pixel.
        EXPECT_NEAR(view.area.left(), shown.left() + view.source.left() * enlarged, 0.5);
        // Both edges are rounded to whole pixels, by up to half a pixel each, so the width may be
        // off by one.
        EXPECT_NEAR(view.area.width(), view.source.width() * enlarged, 1.0);
    }
}

TEST(PictureView, ZoomAndPanStayThroughFullScreen) {
    // The picture point at the middle stays, as far as the screen allows.
    PictureZoom zoom;
    zoom.zoomAt(kHdWindow, {300, 200}, 4.0);
    const QPointF windowMiddle = zoom.picturePoint(kHdWindow, {640, 360});
    // Both frames are 1280 wide and so have the same scale. The window's middle is picture point
    // (577.5, 360); at zoom 4 the screen shows 192 source rows on either side of its middle, so no
    // edge forces a shift.
    const QPointF screenMiddle = zoom.picturePoint(kHdFullScreen, {640, 512});
    EXPECT_NEAR(screenMiddle.x(), windowMiddle.x(), 1e-6);
    EXPECT_NEAR(screenMiddle.y(), windowMiddle.y(), 1e-6);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 4.0);
}

// ---- The overview. ----

struct OverviewCase {
    const char* name;
    ViewFrame frame;
    QPointF point;
    double factor;
    QRect picture;
    QRect shown;
};

class OverviewPlace : public testing::TestWithParam<OverviewCase> {};

TEST_P(OverviewPlace, ShowsThePartOnScreenInTheCorner) {
    const OverviewCase& c = GetParam();
    PictureZoom zoom;
    zoom.zoomAt(c.frame, c.point, c.factor);
    const std::optional<Overview> overview = overviewOf(c.frame, zoom);
    // Fatal, because the checks below dereference the optional.
    ASSERT_TRUE(overview.has_value());
    EXPECT_EQ(overview->picture, c.picture);
    EXPECT_EQ(overview->shown, c.shown);
}

// The overview sits 12 pixels from the right and bottom edges: 1108 + 160 = 1268 in a client 1280
// wide. The part shown is scaled with it: at zoom 2 it is half as wide and tall, 80 x 45, offset
// by 40 and 22.5, which gives 1148 and, rounded, 641. At zoom 16 it is 10 x 5.6, still several
// pixels each way. With 4:3 samples the overview keeps the display shape, 160 x 120, not that of
// the stored pixels.
INSTANTIATE_TEST_SUITE_P(
    PictureView, OverviewPlace,
    testing::Values(
        OverviewCase{"TwiceAtTheMiddle", kHdWindow, {640, 360}, 2.0, {1108, 618, 160, 90}, {1148, 641, 80, 45}},
        OverviewCase{"TwiceAtTheTopLeft", kHdWindow, {0, 0}, 2.0, {1108, 618, 160, 90}, {1108, 618, 80, 45}},
        OverviewCase{"SixteenTimesStaysVisible", kHdWindow, {1280, 720}, 16.0, {1108, 618, 160, 90},
                     {1258, 702, 10, 6}},
        // Bars still on screen: the part spans the picture that way.
        OverviewCase{"SlightZoomFullScreen", kHdFullScreen, {640, 512}, 1.25, {1108, 922, 160, 90},
                     {1124, 922, 128, 90}},
        OverviewCase{"NonSquareSamples", kPalFullScreen, {640, 512}, 2.0, {1108, 892, 160, 120},
                     {1148, 920, 80, 64}},
        OverviewCase{"SmallWindow", {{1920, 1080}, 1.0, {400, 300}}, {200, 150}, 2.0, {313, 246, 75, 42},
                     {332, 253, 37, 28}}),
    CaseName{});

TEST(PictureView, NoOverviewUnzoomedOrInATinyClient) {
    PictureZoom zoom;
    EXPECT_FALSE(overviewOf(kHdWindow, zoom).has_value());
    zoom.zoomAtCentre(kHdWindow, 2.0);
    // Shows that this zoom does give an overview, so the two refusals below come from the small
    // client and the missing picture.
    EXPECT_TRUE(overviewOf(kHdWindow, zoom).has_value());
    EXPECT_FALSE(overviewOf({{1920, 1080}, 1.0, {90, 90}}, zoom).has_value());
    EXPECT_FALSE(overviewOf({{}, 1.0, {1280, 720}}, zoom).has_value());
}

}  // namespace
}  // namespace halvera::display
