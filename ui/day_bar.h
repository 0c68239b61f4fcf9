// The day bar: a bar across the window under the controls showing a set's
// time line, its recorded spans in colour and its gaps in grey, marks with
// their times on the clock shown, and the picture on show as a cursor. The
// wheel zooms at the pointer from the whole set down to a minute, dragging
// pans, a click asks to go to the time under it, and hovering shows that
// time.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "recording_set/inner_gaps.h"
#include "recording_set/set_timeline.h"
#include "recording_set/timeline_view.h"

namespace halvera::ui {

inline constexpr int kDayBarHeight = 30;

class DayBar : public QWidget {
    Q_OBJECT

public:
    explicit DayBar(QWidget* parent = nullptr);

    // The set shown, whole; none leaves the bar empty. `correctionMs` is
    // added to every time shown.
    void setTimeline(const recording_set::SetTimeline* timeline, std::int64_t correctionMs);
    void setCorrection(std::int64_t correctionMs);
    // Gaps inside recording `recording`, once its index has been read.
    void setInnerGaps(std::size_t recording, std::vector<recording_set::StampGap> gaps);
    // The set time of the picture on show; none hides the cursor.
    void setCursor(std::optional<std::int64_t> setMs);

    const recording_set::TimelineView& view() const { return view_; }
    // The set time under pixel `x`.
    std::int64_t timeAt(int x) const { return view_.timeAt(x, width()); }
    // The text shown when hovering at pixel `x`.
    QString hoverText(int x) const;

signals:
    // The user clicked at set time `setMs`.
    void timeChosen(std::int64_t setMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return {400, kDayBarHeight}; }

private:
    const recording_set::SetTimeline* timeline_ = nullptr;
    std::int64_t correctionMs_ = 0;
    recording_set::TimelineView view_;
    std::map<std::size_t, std::vector<recording_set::StampGap>> innerGaps_;
    std::optional<std::int64_t> cursor_;
    std::optional<QPointF> pressedAt_;
    double lastDragX_ = 0;
    bool dragged_ = false;
};

// The bar's colours, for whoever checks what it painted.
QColor dayBarRecordedColour();
QColor dayBarGapColour();
QColor dayBarCursorColour();

}  // namespace halvera::ui
