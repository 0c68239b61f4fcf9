#include "picture_widget.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <utility>

#include "window_registry.h"

namespace halvera::display {

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clientWidth_ = width();
    clientHeight_ = height();
    handle_ = WindowRegistry::instance().add(*this);
}

PictureWidget::~PictureWidget() { WindowRegistry::instance().remove(handle_); }

QSize PictureWidget::clientSize() const { return {clientWidth_.load(), clientHeight_.load()}; }

void PictureWidget::showPicture(QImage picture) {
    {
        std::lock_guard lock(pictureMutex_);
        picture_ = std::move(picture);
    }
    scheduleRepaint();
}

void PictureWidget::clearPicture() {
    {
        std::lock_guard lock(pictureMutex_);
        picture_ = QImage();
    }
    scheduleRepaint();
}

void PictureWidget::scheduleRepaint() {
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QImage picture;
    {
        std::lock_guard lock(pictureMutex_);
        picture = picture_;
    }
    QPainter painter(this);
    if (picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture);
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
    clientWidth_ = event->size().width();
    clientHeight_ = event->size().height();
    QWidget::resizeEvent(event);
}

}  // namespace halvera::display
