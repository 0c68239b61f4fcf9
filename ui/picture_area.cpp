#include "picture_area.h"

#include <QMetaObject>
#include <QPainter>

#include "resource_images.h"

namespace halvera::ui {

PictureArea::PictureArea(QWidget* parent) : display::PictureWidget(parent), idleBitmap_(idleBitmap()) {}

void PictureArea::setPresenting(bool presenting) {
    presenting_ = presenting;
    if (!presenting) clearPicture();
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PictureArea::paintEvent(QPaintEvent* event) {
    if (presenting_.load()) {
        display::PictureWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), idleBitmap_);
}

}  // namespace halvera::ui
