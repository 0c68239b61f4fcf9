#include "ui/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace halvera::ui {
namespace {

// Moves [start, start + length) into [low, high) as far as it must; a span
// longer than the room starts at `low`.
int placeWithin(int start, int length, int low, int high) {
    if (start + length > high) start = high - length;
    return std::max(start, low);
}

}  // namespace

QSize pictureFittingRoom(QSize picture, QSize room) {
    if (picture.isEmpty() || room.isEmpty()) return {};
    if (picture.width() <= room.width() && picture.height() <= room.height()) return picture;
    const std::int64_t width = picture.width();
    const std::int64_t height = picture.height();
    // Whole room's width, when the height that goes with it fits.
    if (width * room.height() >= height * room.width()) {
        return {room.width(), static_cast<int>(std::max<std::int64_t>(1, room.width() * height / width))};
    }
    return {static_cast<int>(std::max<std::int64_t>(1, room.height() * width / height)), room.height()};
}

QRect fitWindowToPicture(const WindowFitRequest& request) {
    const QMargins& frame = request.frame;
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = request.available.size() - frameSize - request.chrome;
    QSize area = pictureFittingRoom(request.picture, room);
    if (area.isEmpty()) area = request.picture;  // a screen too small for anything: the design's fit
    const QSize window = (area + request.chrome).expandedTo(request.minimumWindow);

    const QRect& available = request.available;
    const int frameLeft = placeWithin(request.topLeft.x() - frame.left(), window.width() + frameSize.width(),
                                      available.left(), available.left() + available.width());
    const int frameTop = placeWithin(request.topLeft.y() - frame.top(), window.height() + frameSize.height(),
                                     available.top(), available.top() + available.height());
    return {QPoint(frameLeft + frame.left(), frameTop + frame.top()), window};
}

}  // namespace halvera::ui
