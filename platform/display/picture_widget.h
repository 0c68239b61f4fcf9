// The picture area of the main window. The display layer hands it finished
// pictures from any thread, each made at the size of the area it goes to;
// it paints the latest one there unscaled on the GUI thread, black around
// it, or black all over when it has none.
// It also says where a picture goes (in its own proportions unless it is
// stretched) and which part of it shows: the mouse wheel zooms at the
// pointer, a drag with the left button pans, and an overview in the corner
// shows the part on screen while zoomed in.
//
// On X with shared memory (x11_shared_images.h) the widget is a native
// window that puts the shared pictures on the screen itself, past Qt's
// backing store; what is drawn over the picture (the overview, child
// widgets such as a clock) is drawn into the picture first, over a copy of
// the pixels it covers that is put back before it is drawn again. Without
// a shared picture to show it paints through Qt as anywhere else.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/display/picture_target.h"
#include "platform/display/picture_view_geometry.h"
#include "platform/display/window_handle.h"

namespace halvera::display {

class X11WindowPainter;

class PictureWidget : public QWidget, public PictureTarget {
    Q_OBJECT

public:
    explicit PictureWidget(QWidget* parent = nullptr);
    ~PictureWidget() override;

    // The handle under which the display layer reaches this widget.
    WindowHandle displayHandle() const { return handle_; }

    // Forgets the picture; the area is painted black again. Any thread.
    void clearPicture();
    // How many times a picture has been painted so far. Any thread.
    int paintCount() const { return paints_.load(); }
    // How long a child's change waits for the next picture to be drawn
    // with before the picture on show is put again for it (60 ms).
    void setChildrenWaitForPicture(std::chrono::milliseconds wait) {
        childrenRepaint_.setInterval(static_cast<int>(wait.count()));
    }
    // A child's change is not drawn into the picture on screen yet.
    bool childrenToDraw() const { return childrenChanged_; }
    // Called on the GUI thread as each new picture is about to be drawn, so
    // that what goes over it (the clock) can follow it; true when it changed
    // a child, which is then drawn with that picture.
    void setPictureFollower(std::function<bool()> follower) { pictureFollower_ = std::move(follower); }

    QSize clientSize() const override;
    PictureView pictureView(QSize pictureSize, double sampleAspect) const override;
    void showPicture(QImage picture, QRect area) override;
    bool takesSharedImages() const override { return onScreen_.load(); }
    QSize overviewSize() const override;
    void showOverview(QImage overview) override;

    // ---- The view, on the GUI thread. ----
    // One zoom step in or out at the middle of the area.
    void zoomIn();
    void zoomOut();
    // Back to the whole picture.
    void showWholePicture();
    // The picture over the whole area as designed, or in its own proportions.
    void setStretched(bool stretched);
    bool isStretched() const;
    double zoom() const;
    // The part of a picture of `picture`'s size on screen now, in its own
    // pixels; the whole picture for a size no view was asked for.
    QRect shownSource(QSize picture) const;
    // The overview as it is drawn now; none unless zoomed in.
    std::optional<Overview> overview() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Draws the overview over what has been painted, while zoomed in.
    void paintOverview(QPainter& painter) const;

private:
    // A part of a picture as it was before something was drawn over it.
    struct Covered {
        QRect rect;
        QImage pixels;
    };

    void scheduleRepaint();
    // A child changed: drawn with the next picture, or put again on its own
    // when none comes soon.
    void noteChildrenChanged();
    // On the GUI thread: paints on screen itself while it holds a shared
    // picture, else through Qt; then repaints.
    void followPicture();
    void setPaintingOnScreen(bool onScreen);
    bool paintsOnScreen() const;
    void paintOnScreen(const QImage& picture, QRect area, std::int64_t serial);
    // Draws the overview and the child widgets into `picture`, shown at
    // `area`, after putting back what they covered the last time.
    void drawOverPicture(const QImage& picture, QRect area, std::int64_t serial);
    // The child widgets as they look, each drawn alone on a clear image;
    // drawn again only after one changed.
    void drawChildren();
    // The picture last shown, its area and its number, read under the lock.
    struct LatestPicture {
        QImage picture;
        QRect area;
        std::int64_t serial = 0;
    };
    LatestPicture latestPicture() const;
    // The frame of the last picture a view was asked for; none before one.
    std::optional<ViewFrame> currentFrame() const;
    // Follows a change of the view: the cursor and a repaint of the
    // overview; the picture in the new view comes with the next picture
    // presented, or the next presentation of the paused one.
    void followView();

    mutable std::mutex pictureMutex_;
    QImage picture_;
    QRect pictureArea_;
    QImage overviewPicture_;  // the whole picture, small, for the overview
    std::int64_t pictureSerial_ = 0;  // pictures shown so far
    std::atomic<bool> repaintAsked_{false};
    std::atomic<int> paints_{0};
    std::atomic<int> clientWidth_{0};
    std::atomic<int> clientHeight_{0};
    WindowHandle handle_ = kNoWindow;

    // Painting on screen, on the GUI thread.
    // Shared pictures are put on the screen here; read on any thread.
    std::atomic<bool> onScreen_{false};
    bool countedOnScreen_ = false;  // among the widgetsOnScreen
    std::unique_ptr<X11WindowPainter> windowPainter_;
    std::int64_t drawnOverSerial_ = -1;  // the picture drawn over last
    const uchar* drawnOverBits_ = nullptr;
    std::vector<Covered> covered_;
    struct ChildPicture {
        QPoint at;
        QImage picture;
    };
    std::vector<ChildPicture> children_;
    bool childrenChanged_ = true;
    QElapsedTimer childrenDrawn_;
    QTimer childrenRepaint_;  // a child's change waiting for a picture
    std::function<bool()> pictureFollower_;
    std::int64_t followedSerial_ = -1;  // the picture the follower saw last
    bool drawingChildren_ = false;

    // The view: read by the display layer's thread, changed on the GUI thread.
    mutable std::mutex viewMutex_;
    mutable PictureZoom zoom_;
    mutable QSize viewPicture_;  // the picture of the last view asked for
    mutable double viewAspect_ = 1.0;
    bool stretched_ = false;
    std::optional<QPoint> dragFrom_;  // while the left button pans
};

}  // namespace halvera::display
