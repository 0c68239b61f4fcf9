/*
 * Keeps the stretch of the time line in view, as a start and a length in milliseconds, and
 * converts between set times and pixels across it. reset shows the whole set; zoomAt and panBy
 * change the stretch and finish with clamp, which holds it to the set. Marks are placed by the
 * recorder's clock, so their labels fall on round times wherever the set begins.
 */
#include "recording_set/timeline_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "recording_set/recorder_clock.h"

namespace halvera::recording_set {
namespace {

constexpr std::int64_t kMinute = 60'000;
// Must stay in ascending order, since marks takes the first step that is wide enough.
constexpr std::array<std::int64_t, 12> kMarkSteps = {
    kMinute,      5 * kMinute,      10 * kMinute,     15 * kMinute,     30 * kMinute,     60 * kMinute,
    120 * kMinute, 180 * kMinute,   360 * kMinute,    720 * kMinute,    kMsPerDay,        7 * kMsPerDay,
};

// Rounds down where C++ division rounds towards zero: -1 by 60000 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

TimelineView::TimelineView(std::int64_t lengthMs) { reset(lengthMs); }

void TimelineView::reset(std::int64_t lengthMs) {
    length_ = std::max<std::int64_t>(lengthMs, 0);
    from_ = 0;
    span_ = std::max(length_, kNarrowestViewMs);
}

// Times out of view give a position below 0 or beyond width; timeAt, in contrast, holds its x
// within the view.
double TimelineView::xOf(std::int64_t setMs, int width) const {
    return static_cast<double>(setMs - from_) * width / static_cast<double>(span_);
}

std::int64_t TimelineView::timeAt(double x, int width) const {
    if (width <= 0) return from_;
    const double clamped = std::clamp(x, 0.0, static_cast<double>(width));
    return from_ + std::llround(clamped * static_cast<double>(span_) / width);
}

void TimelineView::clamp() {
    span_ = std::clamp(span_, kNarrowestViewMs, std::max(length_, kNarrowestViewMs));
    // A set shorter than the narrowest view leaves no room to move, so the start stays at 0.
    from_ = std::clamp<std::int64_t>(from_, 0, std::max<std::int64_t>(length_ - span_, 0));
}

void TimelineView::zoomAt(double x, int width, double factor) {
    if (width <= 0 || factor <= 0) return;
    // Read before span_ changes, as this time is to stay under x. Zooming by 0.5 at a quarter of
    // an 8 hour view from 0 pins 2 h and, if the limits allow, gives 4 hours from 1 h.
    const std::int64_t pinned = timeAt(x, width);
    const double share = std::clamp(x / width, 0.0, 1.0);
    span_ = std::llround(static_cast<double>(span_) * factor);
    // Limited before from_ is worked out; otherwise the pinned time would slip away from x once
    // the zoom reaches a limit.
    span_ = std::clamp(span_, kNarrowestViewMs, std::max(length_, kNarrowestViewMs));
    from_ = pinned - std::llround(share * static_cast<double>(span_));
    clamp();
}

void TimelineView::panBy(double dx, int width) {
    if (width <= 0) return;
    // A positive dx moves the view to earlier times, so the content follows the drag.
    from_ -= std::llround(dx * static_cast<double>(span_) / width);
    clamp();
}

std::vector<TimelineMark> TimelineView::marks(int width, std::int64_t clockOfZero, int spacing) const {
    std::vector<TimelineMark> found;
    if (width <= 0) return found;
    std::int64_t step = kMarkSteps.back();
    // For 24 hours across 1200 pixels and a spacing of 80, an hour is 50 pixels and two hours 100,
    // so marks stand every two hours. If no step is wide enough, the longest is used.
    for (std::int64_t candidate : kMarkSteps) {
        if (static_cast<double>(candidate) * width / static_cast<double>(span_) >= spacing) {
            step = candidate;
            break;
        }
    }
    // Marks stand on the clock's whole steps: hours at hh:00, days at midnight.
    const std::int64_t firstClock = (floorDiv(clockOfZero + from_ - 1, step) + 1) * step;
    // The 1 taken off above keeps a mark lying exactly on the left edge: at clock 120000 with step
    // 60000 the first mark is 120000, not 180000.
    for (std::int64_t clock = firstClock; clock <= clockOfZero + toMs(); clock += step) {
        const std::int64_t setMs = clock - clockOfZero;
        const bool midnight = clock == startOfDay(clock);
        const CivilTime civil = civilTimeOf(clock);
        char date[8];
        std::snprintf(date, sizeof date, "%02d-%02d", civil.month, civil.day);
        // Midnight shows month and day in place of the time, so a view over several days tells
        // them apart.
        found.push_back({setMs, xOf(setMs, width), midnight ? std::string(date) : timeOfDayText(clock).substr(0, 5)});
    }
    return found;
}

}  // namespace halvera::recording_set
