#include "ui/picture_area.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPainter>

#include "platform/display/picture_trace.h"
#include "ui/resource_images.h"

namespace halvera::ui {
namespace {

// For the picture benchmark's trace: where the window's sliders lie on the
// screen, and every mouse release on one of them (the moment a seek is
// asked for), seen before the slider itself sees it.
class SliderReleaseTrace final : public QObject {
public:
    using QObject::QObject;

    static void traceSliders(const QWidget& window) {
        for (const QAbstractSlider* slider : window.findChildren<QAbstractSlider*>()) {
            const QPoint at = slider->mapToGlobal(QPoint(0, 0));
            display::tracePictureEvent("slider", at.x(), at.y(), slider->width(), slider->height());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QAbstractSlider*>(watched) != nullptr)
            display::tracePictureEvent("release");
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

PictureArea::PictureArea(QWidget* parent) : display::PictureWidget(parent) {
    if (display::pictureTraceOn() && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(new SliderReleaseTrace(this));
}

void PictureArea::setPresenting(bool presenting) {
    presenting_ = presenting;
    if (!presenting) clearPicture();
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void PictureArea::paintEvent(QPaintEvent* event) {
    if (display::pictureTraceOn()) SliderReleaseTrace::traceSliders(*window());
    if (presenting_.load()) {
        display::PictureWidget::paintEvent(event);
        return;
    }
    // Drawn when first shown: a window opened on a recording may never need it.
    if (idleBitmap_.isNull()) idleBitmap_ = idleBitmap();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), idleBitmap_);
}

}  // namespace halvera::ui
