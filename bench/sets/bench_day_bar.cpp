// Painting the day bar of a month of one-hour recordings (720 spans, with
// gaps inside a tenth of them) at 1280 pixels, whole and zoomed to a day,
// beside painting the same bar with no set (its background and empty
// track): median milliseconds per paint over 200 paints, on Qt's offscreen
// platform. The goal is within one frame's time (40 ms).
//
// usage: bench_day_bar [PAINTS]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "recording_set/set_timeline.h"
#include "ui/day_bar.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace rs = halvera::recording_set;

constexpr std::uint32_t kFirstHour = 1'797'379'200;  // 2026-12-16 00:00:00
constexpr int kWidth = 1280;

rs::SetTimeline month() {
    std::vector<rs::SetRecording> recordings;
    for (std::uint32_t hour = 0; hour < 720; ++hour) {
        if (hour % 50 == 7) continue;  // a missing hour now and then
        rs::SetRecording recording;
        recording.path = "ch01_" + std::to_string(hour) + ".ifv";
        recording.outline.creationTime = kFirstHour + hour * 3600;
        recording.outline.duration = 3'600'000;
        recording.outline.videoFrames = 90'000;
        recording.outline.firstVideoStamp = 0;
        recording.outline.lastVideoStamp = 3'599'960;
        recordings.push_back(recording);
    }
    return rs::SetTimeline(recordings);
}

double medianPaintMs(halvera::ui::DayBar& bar, int paints) {
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int i = 0; i < paints; ++i) {
        const auto start = Clock::now();
        bar.render(&target);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int paints = argc > 1 ? std::atoi(argv[1]) : 200;
    const rs::SetTimeline timeline = month();

    halvera::ui::DayBar empty;
    empty.resize(kWidth, halvera::ui::kDayBarHeight);
    const double reference = medianPaintMs(empty, paints);

    halvera::ui::DayBar bar;
    bar.resize(kWidth, halvera::ui::kDayBarHeight);
    bar.setTimeline(&timeline, 0);
    for (std::size_t r = 0; r < timeline.recordings().size(); r += 10)
        bar.setInnerGaps(r, {{600'000, 900'000}, {1'800'000, 1'860'000}});
    bar.setCursor(timeline.lengthMs() / 2);
    const double whole = medianPaintMs(bar, paints);
    // A day around the middle of the month.
    bar.setCursor(timeline.lengthMs() / 2);
    while (bar.view().spanMs() > 86'400'000) {
        QWheelEvent wheel(QPointF(kWidth / 2.0, 10), QPointF(kWidth / 2.0, 10), {}, QPoint(0, 120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &wheel);
    }
    const double day = medianPaintMs(bar, paints);
    if (const char* save = std::getenv("HALVERA_BENCH_DAY_BAR_IMAGE")) {
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        bar.render(&image);
        image.save(QString::fromLocal8Bit(save));
    }

    std::printf("day bar of %zu recordings at %d px, median of %d paints\n", timeline.recordings().size(), kWidth,
                paints);
    std::printf("whole month: %.3f ms; a day: %.3f ms; no set: %.3f ms; month / no set %.2f\n", whole, day, reference,
                whole / reference);
    return 0;
}
