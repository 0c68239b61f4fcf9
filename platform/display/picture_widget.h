// The picture area of the main window. The display layer hands it finished
// pictures from any thread, each made at the size of the area it goes to;
// it paints the latest one there unscaled on the GUI thread, black around
// it, or black all over when it has none.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/display/picture_target.h"
#include "platform/display/window_handle.h"

namespace halvera::display {

class PictureWidget : public QWidget, public PictureTarget {
    Q_OBJECT

public:
    explicit PictureWidget(QWidget* parent = nullptr);
    ~PictureWidget() override;

    // The handle under which the display layer reaches this widget.
    WindowHandle displayHandle() const { return handle_; }

    // Forgets the picture; the area is painted black again. Any thread.
    void clearPicture();

    QSize clientSize() const override;
    void showPicture(QImage picture, QRect area) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRepaint();

    mutable std::mutex pictureMutex_;
    QImage picture_;
    QRect pictureArea_;
    std::int64_t pictureSerial_ = 0;  // pictures shown so far
    std::atomic<bool> repaintAsked_{false};
    std::atomic<int> clientWidth_{0};
    std::atomic<int> clientHeight_{0};
    WindowHandle handle_ = kNoWindow;
};

}  // namespace halvera::display
