// The slider's arithmetic, the thumb during a drag and outside Playing, and
// the text of the file information box.
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <limits>

#include "tests/ui/window_fixture.h"
#include "ui/file_info_text.h"
#include "ui/position_scale.h"
#include "tests/support/run_state.h"

namespace halvera::ui::test {
namespace {

using playback::PlayState;

// Checks how thumb values from 0 to 1000 and times in milliseconds are turned into each other,
// what the information box says, and how the slider behaves in a playing window. The arithmetic
// and the text are plain functions tested from tables. The window tests record each seek through
// an observer, and call the timer's tick and the release by hand where timing would blur the
// result; one test drags the thumb with mouse events instead. The tick and the release share the
// slider and the run's state: the state decides whether a seek is made, and a held thumb is left
// alone.
TEST(SliderScale, SeekTargetForTheThumb) {
    const struct {
        std::int32_t durationMs;
        int thumb;
        std::int32_t target;
    } cases[] = {
        {3'600'000, 500, 1'800'000},
        {10'000'000, 999, 9'990'000},
        {10'000'000, 0, 1},  // the start is posted as 1
        {3'600'000, 1000, 3'600'000},
        {999, 1, 1},  // rounds down to 0, posted as the start
        {std::numeric_limits<std::int32_t>::max(), 1000, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::max(), 500, 1'073'741'823},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seekTargetForThumb(c.durationMs, c.thumb), c.target) << c.durationMs << " at " << c.thumb;
    }
}

TEST(SliderScale, ThumbForThePosition) {
    // The result is rounded down: 2'400'000 of 3'600'000 is 666.67 thousandths and gives 666. The
    // largest duration times 1000 does not fit in 32 bits, so the last row fails if the product is
    // formed in that width.
    const struct {
        std::int32_t durationMs;
        std::int32_t positionMs;
        int thumb;
    } cases[] = {
        {3'600'000, 2'400'000, 666},
        {10'000'000, 9'990'000, 999},
        {10'000'000, 0, 0},
        {0, 5'000, 0},  // no division by a duration of 0
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thumbForPosition(c.durationMs, c.positionMs), c.thumb) << c.positionMs << " of " << c.durationMs;
    }
}

TEST(FileInfoText, TextsOfTheBox) {
    // Times are hours, minutes and seconds: 7'509 seconds are 2 hours, 5 minutes and 9 seconds.
    // Hours go on past a day, so 90'000 seconds read 25:00:00. Spaces and line breaks are part of
    // the expected text.
    const struct {
        RecordingFacts facts;
        const char* text;
    } cases[] = {
        {{"/rec/a.ifv", 7'509'000, 704, 576, true},
         "File Name: /rec/a.ifv\r\nTotal Time:  02:05:09 \r\nVideo Width:   704\r\nVideo Height:   576\r\nHas Audio:  Yes"},
        {{"b.ifv", 90'000'000, 352, 288, false},
         "File Name: b.ifv\r\nTotal Time:  25:00:00 \r\nVideo Width:   352\r\nVideo Height:   288\r\nHas Audio:  No"},
        {{"c.ifv", 0, 704, 576, true},
         "File Name: c.ifv\r\nTotal Time:  00:00:00 \r\nVideo Width:   704\r\nVideo Height:   576\r\nHas Audio:  Yes"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileInfoText(c.facts), c.text);
}

class SliderTest : public WindowTest {
protected:
    PlayerWindow& playingWindow() {
        PlayerWindow& w = openWindow(fixtureRecording());
        EXPECT_TRUE(waitForState(PlayState::Playing));
        // Set once the run is playing, so the list holds only what the test itself brings about.
        w.setSeekObserver([this](std::int32_t target) { seeks.push_back(target); });
        return w;
    }
    // Targets in milliseconds, in the order they were asked for.
    std::vector<std::int32_t> seeks;
};

TEST_F(SliderTest, ReleaseWhilePlayingSeeksToTheThumbsTime) {
    PlayerWindow& w = playingWindow();
    const std::int32_t duration = w.context().facts().durationMs;
    positionSlider(w).setValue(500);
    w.seekOnSliderRelease();
    // Comparing the whole list also proves that there was exactly one seek. Half the scale, 500 of
    // 1000, is half the duration, rounded down on both sides.
    ASSERT_EQ(seeks, std::vector<std::int32_t>{duration / 2});
    EXPECT_EQ(positionSlider(w).value(), 500);
}

TEST_F(SliderTest, NoSeekWhilePausedOrInStep) {
    PlayerWindow& w = playingWindow();
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(w.context().state(), PlayState::Paused);
    w.positionTimerTick();
    EXPECT_FALSE(positionSlider(w).isEnabled());
    // Code can still move a disabled slider, so the release below is left to refuse the seek by
    // the run's state.
    positionSlider(w).setValue(700);
    w.seekOnSliderRelease();
    putRunIn(w.context().runState(), PlayState::Step);  // as a step leaves it until its frame is shown
    w.seekOnSliderRelease();
    // The state set by hand is taken back, so that the run does not end the test in a step that
    // never took place.
    putRunIn(w.context().runState(), PlayState::Paused);
    EXPECT_TRUE(seeks.empty());
}

// The tick puts a thumb that nobody holds at the playback position.
TEST_F(SliderTest, TickMovesAThumbNobodyHoldsToThePlaybackPosition) {
    PlayerWindow& w = playingWindow();
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);  // the position stands still
    ASSERT_EQ(w.context().state(), PlayState::Paused);
    QSlider& slider = positionSlider(w);
    // Setting the value does not press the thumb, so for the tick nobody holds it.
    slider.setValue(900);
    w.positionTimerTick();
    EXPECT_EQ(slider.value(), thumbForPosition(w.context().facts().durationMs, w.context().facts().positionMs));
    // Makes sure the tick really moved the thumb: the line above would also hold if the position
    // happened to lie at 900.
    EXPECT_LT(slider.value(), 900);
}

// Press the thumb, drag it to about 80 %, hold it over a tick, drop it: the
// tick leaves the thumb where the user has it, and the release seeks there.
TEST_F(SliderTest, ThumbHeldAcrossATickSeeksWhereItIsDropped) {
    PlayerWindow& w = playingWindow();
    // Brings the slider up to date first: enabled, and with its thumb at the position.
    w.positionTimerTick();
    QSlider& slider = positionSlider(w);
    ASSERT_TRUE(slider.isEnabled());
    ASSERT_LT(slider.value(), 500);  // this early in the run

    // The style needs the slider's range, value and direction to say where it draws the thumb. The
    // slider's own way of filling this option is protected, so the test does it field by field.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.upsideDown = slider.invertedAppearance();
    const QRect thumb = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    const QPoint grab = thumb.center();
    const QPoint drop(slider.width() * 8 / 10, grab.y());

    // The press must hit the thumb itself; on the groove it would not take hold of it.
    QTest::mousePress(&slider, Qt::LeftButton, {}, grab);
    ASSERT_TRUE(slider.isSliderDown());
    // A move is caused by no button, so the first button argument is NoButton and the held left
    // button goes into the second.
    QMouseEvent move(QEvent::MouseMove, QPointF(drop), slider.mapToGlobal(QPointF(drop)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    const int held = slider.value();
    // 80 % of the width is not exactly 800, as the thumb's own width counts too. The value reached
    // is therefore kept and compared later.
    ASSERT_GT(held, 700);

    w.positionTimerTick();  // the user still holds the thumb
    EXPECT_EQ(slider.value(), held);
    EXPECT_TRUE(slider.isEnabled());

    QTest::mouseRelease(&slider, Qt::LeftButton, {}, drop);
    // Delivers what the release has queued before the seeks are looked at.
    QCoreApplication::sendPostedEvents();
    // One entry only: neither the drag nor the tick may have made a seek of its own.
    ASSERT_EQ(seeks, std::vector<std::int32_t>{seekTargetForThumb(w.context().facts().durationMs, held)});
    EXPECT_EQ(slider.value(), held);
}

}  // namespace
}  // namespace halvera::ui::test
