// A picture window without a screen: registered like a picture widget, with
// a client size of its choosing, keeping every picture it is handed.
#pragma once

#include <QImage>
#include <QSize>
#include <mutex>

#include "platform/display/picture_target.h"
#include "platform/display/window_handle.h"

namespace halvera::test {

class CapturingWindow : public display::PictureTarget {
public:
    explicit CapturingWindow(QSize clientSize);
    ~CapturingWindow() override;
    CapturingWindow(const CapturingWindow&) = delete;
    CapturingWindow& operator=(const CapturingWindow&) = delete;

    display::WindowHandle handle() const { return handle_; }
    void resize(QSize clientSize);
    QImage lastPicture() const;
    // Where the last picture goes in the client area.
    QRect lastArea() const;
    int pictureCount() const;

    QSize clientSize() const override;
    void showPicture(QImage picture, QRect area) override;

private:
    mutable std::mutex mutex_;
    QSize clientSize_;
    QImage lastPicture_;
    QRect lastArea_;
    int pictureCount_ = 0;
    display::WindowHandle handle_;
};

}  // namespace halvera::test
