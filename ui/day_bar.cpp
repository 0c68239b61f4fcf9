/*
 * Paints a set's time line and turns the mouse into zooming, panning and a chosen time. The
 * setters store state and ask for a repaint, and paintEvent draws from that state. Painting,
 * hovering and clicking all convert between pixels and set times through view_, so they agree on
 * what lies under the pointer. The time line is held by pointer, so it must stay alive until
 * setTimeline replaces it.
 */
#include "ui/day_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "recording_set/recorder_clock.h"

namespace halvera::ui {
namespace {

// A wheel notch narrows the view to this share, or widens it by its inverse.
constexpr double kZoomPerNotch = 0.8;
// A press that moves less than this is a click, not a drag.
constexpr double kDragThreshold = 3;
// Marks stand at least this far apart.
constexpr int kMarkSpacing = 70;
constexpr int kSpanTop = 2;
constexpr int kSpanHeight = 12;

}  // namespace

QColor dayBarRecordedColour() { return QColor(46, 139, 87); }
QColor dayBarGapColour() { return QColor(150, 150, 150); }
QColor dayBarCursorColour() { return QColor(220, 30, 30); }

DayBar::DayBar(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves would arrive only while a button is down, and hovering would show no
    // time.
    setMouseTracking(true);
    setFixedHeight(kDayBarHeight);
    // Across the whole window: a tool bar gives a widget only its size hint
    // unless it asks for more.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DayBar::setTimeline(const recording_set::SetTimeline* timeline, std::int64_t correctionMs) {
    timeline_ = timeline;
    correctionMs_ = correctionMs;
    // Gaps are keyed by recording index, which means nothing in another set; setInnerGaps must
    // therefore come after this call.
    innerGaps_.clear();
    cursor_.reset();
    view_.reset(timeline != nullptr ? timeline->lengthMs() : 0);
    update();
}

void DayBar::setCorrection(std::int64_t correctionMs) {
    correctionMs_ = correctionMs;
    update();
}

void DayBar::setInnerGaps(std::size_t recording, std::vector<recording_set::StampGap> gaps) {
    innerGaps_[recording] = std::move(gaps);
    update();
}

void DayBar::setCursor(std::optional<std::int64_t> setMs) {
    if (setMs == cursor_) return;
    cursor_ = setMs;
    update();
}

QString DayBar::hoverText(int x) const {
    if (timeline_ == nullptr || timeline_->empty()) return {};
    return QString::fromStdString(recording_set::clockText(timeline_->clockOf(timeAt(x)) + correctionMs_));
}

void DayBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int w = width();
    painter.fillRect(QRect(0, kSpanTop, w, kSpanHeight), dayBarGapColour());
    if (timeline_ == nullptr || timeline_->empty()) return;

    // Only what lies in view is drawn, so a month costs what a day does.
    const auto pixel = [&](std::int64_t setMs) {
        // Times outside the view land one pixel beyond the edge: in a bar 800 wide, -5000 becomes
        // -1 and 9000 becomes 801.
        return std::clamp(view_.xOf(setMs, w), -1.0, static_cast<double>(w) + 1);
    };
    for (const recording_set::SetSpan& span : timeline_->spans()) {
        if (span.toMs < view_.fromMs() || span.fromMs > view_.toMs()) continue;
        const double left = pixel(span.fromMs);
        // A recording shorter than a pixel is still drawn one pixel wide, so it stays visible when
        // zoomed out.
        const double right = std::max(pixel(span.toMs), left + 1);
        painter.fillRect(QRectF(left, kSpanTop, right - left, kSpanHeight), dayBarRecordedColour());
        const auto gaps = innerGaps_.find(span.recording);
        if (gaps == innerGaps_.end()) continue;
        for (const recording_set::StampGap& gap : gaps->second) {
            const double from = pixel(timeline_->setTimeOf(span.recording, gap.lastBefore));
            const double to = pixel(timeline_->setTimeOf(span.recording, gap.firstAfter));
            // Painted over the recorded colour; gaps narrower than a pixel are left out.
            if (to - from >= 1) painter.fillRect(QRectF(from, kSpanTop, to - from, kSpanHeight), dayBarGapColour());
        }
    }

    painter.setPen(palette().windowText().color());
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (const recording_set::TimelineMark& mark : view_.marks(w, timeline_->originClockMs() + correctionMs_,
                                                                kMarkSpacing)) {
        const int x = static_cast<int>(std::lround(mark.x));
        painter.drawLine(x, kSpanTop + kSpanHeight, x, kSpanTop + kSpanHeight + 3);
        painter.drawText(QPoint(x + 2, height() - 2), QString::fromStdString(mark.label));
    }
    // A cursor outside the view is not drawn, rather than held at an edge.
    if (cursor_ && *cursor_ >= view_.fromMs() && *cursor_ <= view_.toMs()) {
        const int x = static_cast<int>(std::lround(view_.xOf(*cursor_, w)));
        painter.fillRect(QRect(x - 1, 0, 2, kSpanTop + kSpanHeight + 2), dayBarCursorColour());
    }
}

void DayBar::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 per wheel notch. One notch forward scales the view by 0.8, two by 0.64, one
    // back by 1.25; finer wheels give fractions.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) {
        view_.zoomAt(event->position().x(), width(), std::pow(kZoomPerNotch, notches));
        update();
    }
    event->accept();
}

void DayBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedAt_ = event->position();
    lastDragX_ = event->position().x();
    dragged_ = false;
}

void DayBar::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)) {
        // Only sideways movement counts, and the flag stays set until the next press, so dragging
        // back to the start is still no click.
        if (std::abs(event->position().x() - pressedAt_->x()) >= kDragThreshold) dragged_ = true;
        if (dragged_) {
            // lastDragX_ still holds the press position when the threshold is crossed, so no
            // movement is lost: pressed at 100, a move to 102 does nothing and one to 104 pans by
            // 4.
            view_.panBy(event->position().x() - lastDragX_, width());
            lastDragX_ = event->position().x();
            update();
        }
    }
    const QString text = hoverText(static_cast<int>(event->position().x()));
    if (!text.isEmpty()) QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void DayBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    const bool click = !dragged_;
    pressedAt_.reset();
    if (click && timeline_ != nullptr && !timeline_->empty())
        emit timeChosen(timeAt(static_cast<int>(event->position().x())));
}

}  // namespace halvera::ui
