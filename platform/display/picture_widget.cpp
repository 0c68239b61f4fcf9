#include "platform/display/picture_widget.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <utility>

#include "platform/display/picture_trace.h"
#include "platform/display/window_registry.h"

namespace halvera::display {

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clientWidth_ = width();
    clientHeight_ = height();
    handle_ = WindowRegistry::instance().add(*this);
}

PictureWidget::~PictureWidget() { WindowRegistry::instance().remove(handle_); }

QSize PictureWidget::clientSize() const { return {clientWidth_.load(), clientHeight_.load()}; }

void PictureWidget::showPicture(QImage picture, QRect area) {
    {
        std::lock_guard lock(pictureMutex_);
        picture_ = std::move(picture);
        pictureArea_ = area;
        ++pictureSerial_;
        tracePictureEvent("blit", pictureSerial_);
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
    // One repaint per picture at most: pictures that come while a repaint is
    // asked for already are painted by it.
    if (repaintAsked_.exchange(true)) return;
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

bool PictureWidget::event(QEvent* event) {
    // From here on the paint shows the latest picture; a later one asks again.
    if (event->type() == QEvent::Paint) repaintAsked_ = false;
    return QWidget::event(event);
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QImage picture;
    QRect area;
    std::int64_t serial = 0;
    {
        std::lock_guard lock(pictureMutex_);
        picture = picture_;
        area = pictureArea_;
        serial = pictureSerial_;
    }
    QPainter painter(this);
    if (picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The picture was made at its area's size: drawn as it is, a copy of
    // its rows. Only the client around it is painted black.
    const QRect placed(area.topLeft(), picture.size());
    for (const QRect& around : QRegion(rect()).subtracted(placed)) painter.fillRect(around, Qt::black);
    painter.drawImage(placed.topLeft(), picture);
    tracePictureEvent("paint", serial);
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
    clientWidth_ = event->size().width();
    clientHeight_ = event->size().height();
    tracePictureEvent("area", 0, 0, event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

}  // namespace halvera::display
