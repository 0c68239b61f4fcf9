/*
 * Stores the distances between the controls and the client area's edges, then works out their
 * geometry for another client size from these alone. record has to run first, while the controls
 * stand as they should be kept; until then apply does nothing. The widgets are held as plain
 * pointers and must still exist whenever apply runs.
 */
#include "ui/layout_anchors.h"

#include <QWidget>

namespace halvera::ui {
namespace {

// Qt's rectangles end one pixel before their right and bottom edges; these
// are the edges themselves, as the margins count them.
int rightEdge(const QRect& r) { return r.x() + r.width(); }
int bottomEdge(const QRect& r) { return r.y() + r.height(); }

void place(QWidget& widget, int left, int top, int right, int bottom) {
    widget.setGeometry(left, top, right - left, bottom - top);
}

}  // namespace

void LayoutAnchors::record(QSize clientSize, QWidget& picture, QWidget& slider, const std::vector<QWidget*>& buttons) {
    const QRect p = picture.geometry();
    picture_ = &picture;
    pictureLeft_ = p.x();
    pictureTop_ = p.y();
    pictureRightMargin_ = clientSize.width() - rightEdge(p);
    pictureBottomMargin_ = clientSize.height() - bottomEdge(p);

    const QRect s = slider.geometry();
    slider_ = &slider;
    sliderLeft_ = s.x();
    sliderRightMargin_ = clientSize.width() - rightEdge(s);
    sliderBottomMargin_ = clientSize.height() - bottomEdge(s);
    // Both slider edges hang on the client's bottom, which keeps its height. In a client 400 high
    // with the picture ending at 300 and the slider at 310 to 330, the margins are 100 and 70 and
    // the gap 10; at 500 the slider stands at 410 to 430.
    sliderGap_ = s.y() - bottomEdge(p);

    // Clearing first lets record be called again without keeping the old anchors.
    buttons_.clear();
    for (QWidget* button : buttons) {
        const QRect b = button->geometry();
        // The gap is counted from the slider's bottom edge, so apply must place the slider's edge
        // before the buttons.
        buttons_.push_back({button, b.x(), b.width(), clientSize.height() - bottomEdge(b), b.y() - bottomEdge(s)});
    }
}

void LayoutAnchors::apply(QSize clientSize) const {
    if (!isRecorded()) return;
    const int cw = clientSize.width();
    const int ch = clientSize.height();
    const int pictureBottom = ch - pictureBottomMargin_;
    place(*picture_, pictureLeft_, pictureTop_, cw - pictureRightMargin_, pictureBottom);
    const int sliderTop = pictureBottom + sliderGap_;
    const int sliderBottom = ch - sliderBottomMargin_;
    place(*slider_, sliderLeft_, sliderTop, cw - sliderRightMargin_, sliderBottom);
    for (const ButtonAnchor& button : buttons_) {
        // Continuing the example, a button at 340 to 360 has gap 10 and bottom margin 40; at 500
        // it stands at 440 to 460.
        place(*button.widget, button.left, sliderBottom + button.gap, button.left + button.width,
              ch - button.bottomMargin);
    }
}

}  // namespace halvera::ui
