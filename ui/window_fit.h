// Where the window goes when it is fitted to a recording's picture. The
// picture area takes the picture's own size when the window then fits the
// screen's available area (the screen less its panels), frame included;
// a larger picture gets the largest area of the same proportions that
// fits, and the picture is stretched into it. The window never goes below
// its minimum size, and it is moved only as far as it must be to lie
// within the available area.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace halvera::ui {

struct WindowFitRequest {
    QSize picture;        // the recording's picture
    QSize chrome;         // the window's size beside the picture area (menu bar, slider, buttons)
    QSize minimumWindow;  // the smallest size the window may take
    QRect available;      // the available area of the screen the window is on
    QMargins frame;       // the window manager's frame around the window
    QPoint topLeft;       // where the window stands now, frame not included
};

// The largest size of `picture`'s proportions within `room`; `picture`
// itself when it fits. Empty when either is empty.
QSize pictureFittingRoom(QSize picture, QSize room);

// The window's new geometry, frame not included.
QRect fitWindowToPicture(const WindowFitRequest& request);

}  // namespace halvera::ui
