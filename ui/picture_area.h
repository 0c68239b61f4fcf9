// The window's picture area (control 132): the display layer's picture
// widget, showing bitmap 130 stretched over the area whenever no recording
// is presented into it.
#pragma once

#include <QImage>
#include <atomic>

#include "platform/display/picture_widget.h"

namespace halvera::ui {

class PictureArea : public display::PictureWidget {
    Q_OBJECT

public:
    explicit PictureArea(QWidget* parent = nullptr);

    // Any thread: a presenter has been bound to the area, or let go of it.
    void setPresenting(bool presenting);
    bool isPresenting() const { return presenting_.load(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage idleBitmap_;
    std::atomic<bool> presenting_{false};
};

}  // namespace halvera::ui
