/*
 * Corrects width and height independently, each by moving one edge, and derives the client minimum
 * from the same rule, so the two limits cannot drift apart.
 */
#include "ui/window_sizing.h"

namespace halvera::ui {
namespace {

bool movesLeftEdge(SizingEdge edge) {
    return edge == SizingEdge::Left || edge == SizingEdge::TopLeft || edge == SizingEdge::BottomLeft;
}

bool movesTopEdge(SizingEdge edge) {
    return edge == SizingEdge::Top || edge == SizingEdge::TopLeft || edge == SizingEdge::TopRight;
}

}  // namespace

FrameRect limitSizing(SizingEdge edge, FrameRect proposed) {
    FrameRect limited = proposed;
    if (limited.width() < kMinimumFrameWidth) {
        if (movesLeftEdge(edge)) {
            // With left 100 and right 300 the width is 200, so left moves to 300 - 355 = -55.
            limited.left = limited.right - kMinimumFrameWidth;
        } else {
            limited.right = limited.left + kMinimumFrameWidth;
        }
    }
    if (limited.height() < kMinimumFrameHeight) {
        // Left and Right move neither horizontal edge; a frame too low then grows downwards.
        if (movesTopEdge(edge)) {
            limited.top = limited.bottom - kMinimumFrameHeight;
        } else {
            limited.bottom = limited.top + kMinimumFrameHeight;
        }
    }
    return limited;
}

QSize minimumClientSize(QMargins frame, int menuBarHeight) {
    // An empty rectangle is below both minimums, so it comes back as exactly 355 x 425.
    const FrameRect smallest = limitSizing(SizingEdge::BottomRight, {0, 0, 0, 0});
    return {smallest.width() - frame.left() - frame.right(),
            smallest.height() - frame.top() - frame.bottom() - menuBarHeight};
}

}  // namespace halvera::ui
