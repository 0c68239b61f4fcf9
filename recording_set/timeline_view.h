// The part of a set's time line that a bar across the window shows, and
// the arithmetic between its pixels and set times: zooming at a point from
// the whole set down to a minute, panning, and the marks along it, placed
// on whole hours (or finer steps as it zooms) of the clock shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvera::recording_set {

inline constexpr std::int64_t kNarrowestViewMs = 60'000;

struct TimelineMark {
    std::int64_t setMs = 0;
    double x = 0;
    std::string label;  // "14:00", or the date "12-16" at midnight
};

class TimelineView {
public:
    // Shows the whole of a time line `lengthMs` long.
    explicit TimelineView(std::int64_t lengthMs = 0);

    std::int64_t lengthMs() const { return length_; }
    std::int64_t fromMs() const { return from_; }
    std::int64_t spanMs() const { return span_; }
    std::int64_t toMs() const { return from_ + span_; }

    // A new length (the set changed): the whole is shown again.
    void reset(std::int64_t lengthMs);
    // Where set time `setMs` lies on a bar `width` pixels wide (may be off it).
    double xOf(std::int64_t setMs, int width) const;
    // The set time under pixel `x` of a bar `width` pixels wide, within the view.
    std::int64_t timeAt(double x, int width) const;
    // Narrows (factor < 1) or widens (factor > 1) the view, keeping the time
    // under `x` where it is; from the whole time line down to a minute.
    void zoomAt(double x, int width, double factor);
    // Moves the view by `dx` pixels of the bar (the time line follows the
    // pointer: dragging right shows earlier times), within the time line.
    void panBy(double dx, int width);
    // Marks at clock-aligned steps, the smallest step whose marks stand at
    // least `spacing` pixels apart. `clockOfZero` is the clock time shown
    // for set time 0 (the origin with any correction).
    std::vector<TimelineMark> marks(int width, std::int64_t clockOfZero, int spacing) const;

private:
    void clamp();

    std::int64_t length_ = 0;
    std::int64_t from_ = 0;
    std::int64_t span_ = kNarrowestViewMs;
};

}  // namespace halvera::recording_set
