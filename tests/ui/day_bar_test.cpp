// The day bar on screen: what it paints where (recorded spans, gaps, the
// cursor), clicks to times, the wheel's zoom at the pointer, dragging, and
// the time shown when hovering.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "recording_set/set_timeline.h"
#include "ui/day_bar.h"

namespace halvera::ui {
namespace {

using recording_set::SetRecording;
using recording_set::SetTimeline;

// The first number is midnight in seconds since 1970, a whole multiple of 86400. The hover test
// expects this clock with no time zone shift.
constexpr std::uint32_t kTenOClock = 1'797'379'200 + 10 * 3600;  // 2026-12-16 10:00:00
constexpr int kWidth = 600;

// Creation is in seconds but duration in milliseconds. The creation time also goes into the path,
// which keeps the paths of a set apart.
SetRecording recording(std::uint32_t creation, std::uint32_t durationMs) {
    SetRecording made;
    made.path = "/r/cam_" + std::to_string(creation) + ".ifv";
    made.outline.creationTime = creation;
    made.outline.duration = durationMs;
    made.outline.videoFrames = 1;
    made.outline.firstVideoStamp = 0;
    made.outline.lastVideoStamp = durationMs;
    return made;
}

// 10:00 to 10:20 recorded, 10:20 to 10:40 a gap, 10:40 to 11:00 recorded:
// 600 pixels for the hour, ten pixels a minute.
SetTimeline hourWithAGap() {
    // The second start is offset by 40 * 60 seconds, the lengths are 20 * 60'000 milliseconds.
    return SetTimeline({recording(kTenOClock, 20 * 60'000), recording(kTenOClock + 40 * 60, 20 * 60'000)});
}

// The bar is given the timeline's address, so the tests declare the timeline first and it outlives
// the bar.
struct ShownBar {
    explicit ShownBar(const SetTimeline& timeline) {
        bar.resize(kWidth, kDayBarHeight);
        bar.setTimeline(&timeline, 0);
        bar.show();
    }
    QColor colourAt(int x) {
        // The bar is painted afresh for each call, so a change made just before is seen. x counts
        // image pixels, which match the widget's at a display scale of 1.
        const QImage image = bar.grab().toImage();
        return image.pixelColor(x, 8);
    }
    DayBar bar;
};

TEST(DayBar, PaintsSpansInColourAndGapsInGrey) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    // At ten pixels a minute these are 10:10, 10:30 and 10:50, each in the middle of its span and
    // well away from the edges.
    EXPECT_EQ(shown.colourAt(100), dayBarRecordedColour());
    EXPECT_EQ(shown.colourAt(300), dayBarGapColour());
    EXPECT_EQ(shown.colourAt(500), dayBarRecordedColour());
}

TEST(DayBar, PaintsTheCursorAtThePictureOnShow) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    shown.bar.setCursor(45 * 60'000);
    // 45 minutes is pixel 450. Pixel 460, a minute later, must show the recording again, which
    // bounds the cursor's width.
    EXPECT_EQ(shown.colourAt(450), dayBarCursorColour());
    EXPECT_EQ(shown.colourAt(460), dayBarRecordedColour());
}

TEST(DayBar, PaintsTheGapsInsideARecordingOnceRead) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    // Minutes 5 to 10 are pixels 50 to 100, so 70 lies in the gap and 120 past it.
    shown.bar.setInnerGaps(0, {{5 * 60'000, 10 * 60'000}});
    EXPECT_EQ(shown.colourAt(70), dayBarGapColour());
    EXPECT_EQ(shown.colourAt(120), dayBarRecordedColour());
}

TEST(DayBar, AClickAsksForTheTimeUnderIt) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    QSignalSpy chosen(&shown.bar, &DayBar::timeChosen);
    QTest::mouseClick(&shown.bar, Qt::LeftButton, {}, QPoint(150, 10));
    ASSERT_EQ(chosen.count(), 1);
    // Pixel 150 is minute 15, or 900'000 ms, counted from the start of the timeline and not as a
    // clock time.
    EXPECT_EQ(chosen.at(0).at(0).value<std::int64_t>(), 15 * 60'000);
}

TEST(DayBar, TheWheelZoomsAtThePointer) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    const std::int64_t under = shown.bar.timeAt(150);
    QWheelEvent wheel(QPointF(150, 10), shown.bar.mapToGlobal(QPointF(150, 10)), {}, QPoint(0, 120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&shown.bar, &wheel);
    // 120 is one notch of a usual wheel, and it cuts the hour to four fifths.
    EXPECT_EQ(shown.bar.view().spanMs(), 48 * 60'000);
    // A pixel now covers 2'880'000 / 600 = 4800 ms, so 100 ms leaves room for rounding but not for
    // a shift of even one pixel.
    EXPECT_LE(std::llabs(shown.bar.timeAt(150) - under), 100);
}

TEST(DayBar, DraggingPansAndDoesNotClick) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    // Zooming in at the middle moves the view's start past 0, so a drag to the right has earlier
    // times to bring in.
    QWheelEvent wheel(QPointF(300, 10), shown.bar.mapToGlobal(QPointF(300, 10)), {}, QPoint(0, 240), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&shown.bar, &wheel);
    const std::int64_t from = shown.bar.view().fromMs();
    QSignalSpy chosen(&shown.bar, &DayBar::timeChosen);
    QTest::mousePress(&shown.bar, Qt::LeftButton, {}, QPoint(300, 10));
    // A move has no button of its own; the held left button is passed in the mask of pressed
    // buttons, which marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(360, 10), shown.bar.mapToGlobal(QPointF(360, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&shown.bar, &move);
    QTest::mouseRelease(&shown.bar, Qt::LeftButton, {}, QPoint(360, 10));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_LT(shown.bar.view().fromMs(), from);
}

TEST(DayBar, HoveringShowsTheClockUnderThePointer) {
    const SetTimeline timeline = hourWithAGap();
    ShownBar shown(timeline);
    EXPECT_EQ(shown.bar.hoverText(150), "2026-12-16 10:15:00.0");
    // The correction of minus one hour changes the clock shown, while the pixel stays over the
    // same place in the recording.
    shown.bar.setCorrection(-3'600'000);
    EXPECT_EQ(shown.bar.hoverText(150), "2026-12-16 09:15:00.0");
}

}  // namespace
}  // namespace halvera::ui
