#include "platform/display/picture_widget.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QCoreApplication>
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
#include "platform/display/x11_shared_images.h"
#include "platform/display/x11_window_painter.h"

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

// Child widgets drawn over a picture on screen are drawn anew at least this
// often while pictures come, whatever told of their change.
constexpr qint64 kChildrenRedrawnMs = 1000;
// A child's change waits this long for the next picture to be drawn with:
// while pictures come (every 40 ms at 25 a second) it costs no repaint of
// its own; otherwise the picture on show is put again with it.
constexpr std::chrono::milliseconds kChildrenWaitForPicture{60};

// Picture widgets that put shared pictures on the screen; as the last goes,
// the server lets go of the pictures' memory.
std::atomic<int> widgetsOnScreen{0};

}  // namespace

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (sharedImagesAvailable()) {
        // The window of its own for the picture alone comes after the first
        // shared picture, off the path to the window's first showing and to
        // the first picture; the window around it stays in Qt's hands.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        onScreen_ = true;
        countedOnScreen_ = true;
        ++widgetsOnScreen;
    }
    clientWidth_ = width();
    clientHeight_ = height();
    handle_ = WindowRegistry::instance().add(*this);
    childrenRepaint_.setSingleShot(true);
    setChildrenWaitForPicture(kChildrenWaitForPicture);
    connect(&childrenRepaint_, &QTimer::timeout, this, [this] {
        if (childrenChanged_ && paintsOnScreen()) scheduleRepaint();
    });
}

PictureWidget::~PictureWidget() {
    WindowRegistry::instance().remove(handle_);
    windowPainter_.reset();
    if (countedOnScreen_ && --widgetsOnScreen == 0) forgetServerSegments();
}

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
    QMetaObject::invokeMethod(this, &PictureWidget::followPicture, Qt::QueuedConnection);
}

void PictureWidget::followPicture() {
    const auto [picture, area, serial] = latestPicture();
    if (pictureFollower_ && serial != followedSerial_) {
        followedSerial_ = serial;
        if (pictureFollower_()) {
            // What the change posted (a label's LayoutRequest) is taken now,
            // so that it does not ask for the children again later.
            QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
            childrenChanged_ = true;
        }
    }
    if (onScreen_) {
        const bool shared = sharedSegmentOf(picture).has_value();
        if (shared && !testAttribute(Qt::WA_NativeWindow)) {
            // The first shared picture is painted through Qt, and the window
            // of the picture's own is made once it is (paintEvent), off the
            // path to it: a window made before would wait for its exposure.
            update();
            return;
        }
        setPaintingOnScreen(shared);
        if (paintsOnScreen() && isVisible()) {
            // Put on the screen at once: nothing of Qt's painting is needed.
            repaintAsked_ = false;
            paintOnScreen(picture, area, serial);
            return;
        }
    }
    update();
}

void PictureWidget::noteChildrenChanged() {
    childrenChanged_ = true;
    if (paintsOnScreen() && !childrenRepaint_.isActive()) childrenRepaint_.start();
}

bool PictureWidget::paintsOnScreen() const { return testAttribute(Qt::WA_PaintOnScreen); }

void PictureWidget::setPaintingOnScreen(bool onScreen) {
    if (onScreen == paintsOnScreen()) return;
    if (onScreen && !testAttribute(Qt::WA_NativeWindow)) setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen, onScreen);
    setAttribute(Qt::WA_NoSystemBackground, onScreen);
    // Child widgets are drawn into the picture then, not by Qt over it: Qt
    // would paint them on what its backing store holds there.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setAttribute(Qt::WA_DontShowOnScreen, onScreen);
        child->setUpdatesEnabled(!onScreen);
    }
    drawnOverSerial_ = -1;
    covered_.clear();
    childrenChanged_ = true;
}

QPaintEngine* PictureWidget::paintEngine() const {
    return paintsOnScreen() ? nullptr : QWidget::paintEngine();
}

bool PictureWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
            // From here on the paint shows the latest picture; a later one asks again.
            repaintAsked_ = false;
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                const bool added = event->type() == QEvent::ChildAdded;
                if (added) {
                    child->installEventFilter(this);
                    child->setAttribute(Qt::WA_DontShowOnScreen, paintsOnScreen());
                    child->setUpdatesEnabled(!paintsOnScreen());
                } else {
                    child->removeEventFilter(this);
                }
                noteChildrenChanged();
            }
            break;
        case QEvent::LayoutRequest:
            // What a child such as a label posts when its contents change.
            noteChildrenChanged();
            break;
        default: break;
    }
    return QWidget::event(event);
}

bool PictureWidget::eventFilter(QObject* watched, QEvent* event) {
    // A child that changes is drawn anew into the picture on screen. Its
    // updates are off meanwhile (Qt would paint it over the picture, on
    // black), so a change of its contents shows as a change of its size
    // hint (a LayoutRequest to this widget); one that leaves the hint as it
    // was is shown with the first picture a second on.
    if (!drawingChildren_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::StyleChange:
            case QEvent::FontChange:
            case QEvent::PaletteChange:
                noteChildrenChanged();
                break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

PictureWidget::LatestPicture PictureWidget::latestPicture() const {
    std::lock_guard lock(pictureMutex_);
    return {picture_, pictureArea_, pictureSerial_};
}

void PictureWidget::paintEvent(QPaintEvent*) {
    const auto [picture, area, serial] = latestPicture();
    if (paintsOnScreen()) {
        paintOnScreen(picture, area, serial);
        return;
    }
    QPainter painter(this);
    if (picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        ++paints_;
        return;
    }
    // The picture was made at its area's size: drawn as it is, a copy of
    // its rows. Only the client around it is painted black.
    const QRect placed(area.topLeft(), picture.size());
    for (const QRect& around : QRegion(rect()).subtracted(placed)) painter.fillRect(around, Qt::black);
    painter.drawImage(placed.topLeft(), picture);
    paintOverview(painter);
    ++paints_;
    tracePictureEvent("paint", serial);
    if (onScreen_ && !testAttribute(Qt::WA_NativeWindow) && sharedSegmentOf(picture))
        QMetaObject::invokeMethod(
            this, [this] { setAttribute(Qt::WA_NativeWindow); }, Qt::QueuedConnection);
}

void PictureWidget::paintOnScreen(const QImage& picture, QRect area, std::int64_t serial) {
    if (!windowPainter_) windowPainter_ = std::make_unique<X11WindowPainter>(sharedImageConnection(), winId());
    if (!windowPainter_->takesPictures()) {
        // Pictures go through Qt on such a window from now on.
        onScreen_ = false;
        setPaintingOnScreen(false);
        update();
        return;
    }
    const std::optional<std::uint32_t> segment = sharedSegmentOf(picture);
    if (!segment) {
        // The picture went, or is of ordinary memory: Qt paints it.
        windowPainter_->fillBlack(QRegion(rect()));
        windowPainter_->finish();
        QMetaObject::invokeMethod(this, &PictureWidget::followPicture, Qt::QueuedConnection);
        return;
    }
    drawOverPicture(picture, area, serial);
    const QRect placed(area.topLeft(), picture.size());
    windowPainter_->fillBlack(QRegion(rect()).subtracted(placed));
    windowPainter_->put(picture, *segment, placed.topLeft());
    // The picture's memory is written again only once the server has read it.
    windowPainter_->finish();
    ++paints_;
    tracePictureEvent("paint", serial);
}

void PictureWidget::drawOverPicture(const QImage& picture, QRect area, std::int64_t serial) {
    // The picture's own memory, written in place: the widget holds the
    // picture, so the converter does not write it meanwhile.
    QImage canvas(const_cast<uchar*>(picture.constBits()), picture.width(), picture.height(), picture.bytesPerLine(),
                  picture.format());
    if (serial == drawnOverSerial_ && picture.constBits() == drawnOverBits_) {
        QPainter restore(&canvas);
        restore.setCompositionMode(QPainter::CompositionMode_Source);
        for (const Covered& part : covered_) restore.drawImage(part.rect.topLeft(), part.pixels);
    }
    covered_.clear();
    const bool newPicture = serial != drawnOverSerial_;
    drawnOverSerial_ = serial;
    drawnOverBits_ = picture.constBits();

    if (childrenChanged_ || (newPicture && childrenDrawn_.hasExpired(kChildrenRedrawnMs))) drawChildren();
    std::vector<QRect> over;
    for (const ChildPicture& child : children_) over.emplace_back(child.at, child.picture.size());
    const std::optional<Overview> shown = overview();
    if (shown) over.push_back(shown->picture);
    if (over.empty()) return;
    for (const QRect& rect : over) {
        const QRect inPicture = rect.translated(-area.topLeft()) & canvas.rect();
        if (!inPicture.isEmpty()) covered_.push_back({inPicture, canvas.copy(inPicture)});
    }
    QPainter painter(&canvas);
    painter.translate(-area.topLeft());
    paintOverview(painter);
    for (const ChildPicture& child : children_) painter.drawImage(child.at, child.picture);
}

void PictureWidget::drawChildren() {
    children_.clear();
    drawingChildren_ = true;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() || child->size().isEmpty()) continue;
        QImage picture(child->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // render() fills a widget with its window colour first, as if it
        // were a window; Qt does not when it paints it over its parent.
        const QPalette palette = child->palette();
        const bool ownPalette = child->testAttribute(Qt::WA_SetPalette);
        QPalette clear = palette;
        clear.setBrush(QPalette::Window, Qt::transparent);
        child->setPalette(clear);
        child->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        child->setPalette(ownPalette ? palette : QPalette());
        children_.push_back({child->pos(), std::move(picture)});
    }
    drawingChildren_ = false;
    childrenChanged_ = false;
    childrenDrawn_.start();
}

void PictureWidget::resizeEvent(QResizeEvent* event) {
    clientWidth_ = event->size().width();
    clientHeight_ = event->size().height();
    tracePictureEvent("area", 0, 0, event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

}  // namespace halvera::display
