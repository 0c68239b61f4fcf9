#include "platform/display/picture_widget.h"

#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "platform/display/picture_trace.h"
#include "platform/display/window_registry.h"

namespace halvera::display {
namespace {

// A wheel notch is 120 eighths of a degree.
constexpr double kWheelNotch = 120.0;

// The overview: the whole picture made small, shaded but for the part on
// screen, which is framed in white; a dark veil until the small picture
// has come.
const QColor kOverviewVeil(0, 0, 0, 150);
const QColor kOverviewShade(0, 0, 0, 120);
const QColor kOverviewOutline(255, 255, 255, 120);
const QColor kOverviewShownFill(255, 255, 255, 60);
const QColor kOverviewShownFrame(255, 255, 255);

}  // namespace

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clientWidth_ = width();
    clientHeight_ = height();
    handle_ = WindowRegistry::instance().add(*this);
}

PictureWidget::~PictureWidget() { WindowRegistry::instance().remove(handle_); }

QSize PictureWidget::clientSize() const { return {clientWidth_.load(), clientHeight_.load()}; }

PictureView PictureWidget::pictureView(QSize pictureSize, double sampleAspect) const {
    std::lock_guard lock(viewMutex_);
    // A picture of another size is another recording: it starts whole.
    if (pictureSize != viewPicture_) zoom_.reset();
    viewPicture_ = pictureSize;
    viewAspect_ = sampleAspect;
    return zoom_.view({pictureSize, sampleAspect, clientSize(), stretched_});
}

std::optional<ViewFrame> PictureWidget::currentFrame() const {
    std::lock_guard lock(viewMutex_);
    if (viewPicture_.isEmpty()) return std::nullopt;
    return ViewFrame{viewPicture_, viewAspect_, clientSize(), stretched_};
}

void PictureWidget::zoomIn() {
    if (const std::optional<ViewFrame> frame = currentFrame()) {
        std::lock_guard lock(viewMutex_);
        zoom_.zoomAtCentre(*frame, kZoomStep);
    }
    followView();
}

void PictureWidget::zoomOut() {
    if (const std::optional<ViewFrame> frame = currentFrame()) {
        std::lock_guard lock(viewMutex_);
        zoom_.zoomAtCentre(*frame, 1.0 / kZoomStep);
    }
    followView();
}

void PictureWidget::showWholePicture() {
    {
        std::lock_guard lock(viewMutex_);
        zoom_.reset();
    }
    followView();
}

void PictureWidget::setStretched(bool stretched) {
    {
        std::lock_guard lock(viewMutex_);
        stretched_ = stretched;
    }
    followView();
}

bool PictureWidget::isStretched() const {
    std::lock_guard lock(viewMutex_);
    return stretched_;
}

double PictureWidget::zoom() const {
    std::lock_guard lock(viewMutex_);
    return zoom_.zoom();
}

QRect PictureWidget::shownSource(QSize picture) const {
    std::lock_guard lock(viewMutex_);
    if (picture != viewPicture_) return QRect(QPoint(0, 0), picture);
    return zoom_.view({picture, viewAspect_, clientSize(), stretched_}).source;
}

QSize PictureWidget::overviewSize() const {
    const std::optional<Overview> shown = overview();
    return shown ? shown->picture.size() : QSize();
}

void PictureWidget::showOverview(QImage overview) {
    std::lock_guard lock(pictureMutex_);
    overviewPicture_ = std::move(overview);
}

std::optional<Overview> PictureWidget::overview() const {
    const std::optional<ViewFrame> frame = currentFrame();
    if (!frame) return std::nullopt;
    std::lock_guard lock(viewMutex_);
    return overviewOf(*frame, zoom_);
}

void PictureWidget::followView() {
    if (!dragFrom_) {
        if (zoom() > kLeastZoom)
            setCursor(Qt::OpenHandCursor);
        else
            unsetCursor();
    }
    update();
}

void PictureWidget::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y();
    const std::optional<ViewFrame> frame = currentFrame();
    if (notches == 0 || !frame) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    {
        std::lock_guard lock(viewMutex_);
        zoom_.zoomAt(*frame, event->position(), std::pow(kZoomStep, notches / kWheelNotch));
    }
    followView();
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || zoom() <= kLeastZoom) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    dragFrom_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void PictureWidget::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<ViewFrame> frame = currentFrame();
    if (!dragFrom_ || !event->buttons().testFlag(Qt::LeftButton) || !frame) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    {
        std::lock_guard lock(viewMutex_);
        zoom_.panBy(*frame, QPointF(at - *dragFrom_));
    }
    dragFrom_ = at;
    followView();
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragFrom_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    dragFrom_.reset();
    followView();
}

void PictureWidget::paintOverview(QPainter& painter) const {
    const std::optional<Overview> shown = overview();
    if (!shown) return;
    QImage small;
    {
        std::lock_guard lock(pictureMutex_);
        small = overviewPicture_;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (small.size() == shown->picture.size()) {
        // The whole picture, darkened but for the part on screen.
        painter.drawImage(shown->picture.topLeft(), small);
        for (const QRect& around : QRegion(shown->picture).subtracted(shown->shown))
            painter.fillRect(around, kOverviewShade);
    } else {
        // No small picture of this size yet: the outline alone.
        painter.fillRect(shown->picture, kOverviewVeil);
        painter.fillRect(shown->shown, kOverviewShownFill);
    }
    painter.setPen(kOverviewOutline);
    painter.drawRect(shown->picture.adjusted(0, 0, -1, -1));
    painter.setPen(kOverviewShownFrame);
    painter.drawRect(shown->shown.adjusted(0, 0, -1, -1));
    painter.restore();
}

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
    paintOverview(painter);
    tracePictureEvent("paint", serial);
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
    clientWidth_ = event->size().width();
    clientHeight_ = event->size().height();
    tracePictureEvent("area", 0, 0, event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

}  // namespace halvera::display
