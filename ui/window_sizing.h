// The smallest size of the main window. The player's window frame may not be
// dragged smaller than 355 x 425 pixels; `limitSizing` is that rule on a
// proposed frame rectangle. On Linux the window manager does the dragging,
// so the window hands it the same limit as a minimum size of its client
// area: the 355 x 425 frame less the frame that the window manager really
// draws around the window and less the menu bar.
#pragma once

#include <QMargins>
#include <QSize>

namespace halvera::ui {

inline constexpr int kMinimumFrameWidth = 355;
inline constexpr int kMinimumFrameHeight = 425;

// The edge or corner that the user drags.
enum class SizingEdge { Left = 1, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

// A frame rectangle in screen pixels; right and bottom are the edges
// themselves (width = right - left).
struct FrameRect {
    int left;
    int top;
    int right;
    int bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// The proposed rectangle, grown to the minimum size on the side of the edge
// being dragged; the opposite edge stays where it is.
FrameRect limitSizing(SizingEdge edge, FrameRect proposed);

// The smallest client area below the menu bar: the minimum frame that
// `limitSizing` gives, less the window manager's frame and the menu bar.
// Without a window manager (no frame) the window itself is 355 x 425.
QSize minimumClientSize(QMargins frame, int menuBarHeight);

}  // namespace halvera::ui
