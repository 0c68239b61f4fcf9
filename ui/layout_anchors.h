// Keeps the controls on the window's edges when the client area changes
// size: the picture area stretches both ways, the slider stretches
// sideways and keeps its height and its distance from the bottom, and each
// button keeps its size, its left edge and its distance from the bottom.
// No size is clamped.
#pragma once

#include <QSize>
#include <vector>

class QWidget;

namespace halvera::ui {

class LayoutAnchors {
public:
    // Records the margins of the controls as they stand in a client area of
    // `clientSize`.
    void record(QSize clientSize, QWidget& picture, QWidget& slider, const std::vector<QWidget*>& buttons);
    // Places the recorded controls in a client area of `clientSize`.
    void apply(QSize clientSize) const;
    bool isRecorded() const { return picture_ != nullptr; }

private:
    struct ButtonAnchor {
        QWidget* widget;
        int left, width, bottomMargin, gap;
    };

    QWidget* picture_ = nullptr;
    int pictureLeft_ = 0, pictureTop_ = 0, pictureRightMargin_ = 0, pictureBottomMargin_ = 0;
    QWidget* slider_ = nullptr;
    int sliderLeft_ = 0, sliderRightMargin_ = 0, sliderBottomMargin_ = 0, sliderGap_ = 0;
    std::vector<ButtonAnchor> buttons_;
};

}  // namespace halvera::ui
