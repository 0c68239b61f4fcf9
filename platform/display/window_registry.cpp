/*
 * Gives each picture target a handle and passes size queries and pictures on to the target found
 * under it. Lookup and the call into the target happen under one mutex, so remove waits for a call
 * in progress, and a target must not call back into the registry from such a method. The map holds
 * plain pointers, so a target has to be removed before it is destroyed.
 */
#include "platform/display/window_registry.h"

#include <utility>

namespace halvera::display {

WindowRegistry& WindowRegistry::instance() {
    static WindowRegistry registry;
    return registry;
}

WindowHandle WindowRegistry::add(PictureTarget& target) {
    std::lock_guard lock(mutex_);
    // Counts on from the last handle, so a removed window's handle does not come back until the
    // counter wraps: after 0xFFFFFFFE come all ones and 0, both skipped, then 1 if it is free.
    do {
        ++lastHandle_;
    } while (!isUsableWindowHandle(lastHandle_) || targets_.contains(lastHandle_));
    targets_[lastHandle_] = &target;
    return lastHandle_;
}

void WindowRegistry::remove(WindowHandle window) {
    std::lock_guard lock(mutex_);
    targets_.erase(window);
}

bool WindowRegistry::contains(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    return targets_.contains(window);
}

std::optional<QSize> WindowRegistry::clientSize(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    const auto found = targets_.find(window);
    if (found == targets_.end()) return std::nullopt;
    return found->second->clientSize();
}

std::optional<PictureView> WindowRegistry::pictureView(WindowHandle window, QSize pictureSize,
                                                       double sampleAspect) const {
    std::lock_guard lock(mutex_);
    const auto found = targets_.find(window);
    if (found == targets_.end()) return std::nullopt;
    return found->second->pictureView(pictureSize, sampleAspect);
}

bool WindowRegistry::deliver(WindowHandle window, QImage picture, QRect area) {
    std::lock_guard lock(mutex_);
    const auto found = targets_.find(window);
    if (found == targets_.end()) return false;
    // Runs on the caller's thread with the lock held, so a slow target holds up calls for other
    // windows too.
    found->second->showPicture(std::move(picture), area);
    return true;
}

bool WindowRegistry::takesSharedImages(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    const auto found = targets_.find(window);
    return found != targets_.end() && found->second->takesSharedImages();
}

QSize WindowRegistry::overviewSize(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    const auto found = targets_.find(window);
    return found == targets_.end() ? QSize() : found->second->overviewSize();
}

bool WindowRegistry::deliverOverview(WindowHandle window, QImage overview) {
    std::lock_guard lock(mutex_);
    const auto found = targets_.find(window);
    if (found == targets_.end()) return false;
    found->second->showOverview(std::move(overview));
    return true;
}

}  // namespace halvera::display
