// The windows that pictures can be shown in, each under a handle of its own.
// A window is reached only through the registry and under its lock, so a
// window that goes away is never used afterwards.
#pragma once

#include <QImage>
#include <QSize>
#include <map>
#include <mutex>
#include <optional>

#include "platform/display/picture_target.h"
#include "platform/display/window_handle.h"

namespace halvera::display {

class WindowRegistry {
public:
    static WindowRegistry& instance();

    WindowHandle add(PictureTarget& target);
    void remove(WindowHandle window);

    bool contains(WindowHandle window) const;
    std::optional<QSize> clientSize(WindowHandle window) const;
    // The window's view of a picture (PictureTarget::pictureView).
    std::optional<PictureView> pictureView(WindowHandle window, QSize pictureSize, double sampleAspect) const;
    // False when no such window exists (any more).
    bool deliver(WindowHandle window, QImage picture, QRect area);
    // PictureTarget::takesSharedImages; false for a window gone.
    bool takesSharedImages(WindowHandle window) const;
    // The window's overview size (empty for none or for a window gone), and
    // the delivery of its overview picture.
    QSize overviewSize(WindowHandle window) const;
    bool deliverOverview(WindowHandle window, QImage overview);

private:
    mutable std::mutex mutex_;
    std::map<WindowHandle, PictureTarget*> targets_;
    WindowHandle lastHandle_ = kNoWindow;
};

}  // namespace halvera::display
