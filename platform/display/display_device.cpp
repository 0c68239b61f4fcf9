/*
 * Holds the state that all surfaces share: running totals, the set of live surfaces, planned
 * failures and the blit observer. Surfaces enter the set when built and leave it when destroyed,
 * so a mode change reaches just the living ones. The mutex guards the set and the observer; the
 * counters are atomic.
 */
#include "platform/display/display_device.h"

#include <utility>

#include "platform/display/offscreen_surface.h"

namespace halvera::display {

DisplayDevice& DisplayDevice::instance() {
    static DisplayDevice device;
    return device;
}

DisplayCounts DisplayDevice::counts() const {
    return {displaysCreated_.load(), surfacesCreated_.load(), locks_.load(), restores_.load(), blits_.load()};
}

void DisplayDevice::loseAllSurfaces() {
    std::lock_guard lock(mutex_);
    for (OffscreenSurface* surface : surfaces_) surface->markLost();
}

void DisplayDevice::failNextLocks(std::uint32_t count) { lockFailures_ = count; }

void DisplayDevice::failNextRestores(std::uint32_t count) { restoreFailures_ = count; }

void DisplayDevice::setBlitObserver(BlitObserver observer) {
    std::lock_guard lock(mutex_);
    blitObserver_ = std::move(observer);
}

void DisplayDevice::clearFaults() {
    lockFailures_ = 0;
    restoreFailures_ = 0;
    setBlitObserver({});
}

void DisplayDevice::addSurface(OffscreenSurface& surface) {
    std::lock_guard lock(mutex_);
    surfaces_.insert(&surface);
    ++surfacesCreated_;
}

void DisplayDevice::removeSurface(OffscreenSurface& surface) {
    std::lock_guard lock(mutex_);
    surfaces_.erase(&surface);
}

bool DisplayDevice::takeFailure(std::atomic<std::uint32_t>& planned) {
    std::uint32_t left = planned.load();
    // A failed exchange reloads left, so each planned failure is used up by one caller. With 2
    // planned, two calls return true and the third finds 0 and returns false, without wrapping
    // below zero.
    while (left > 0 && !planned.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

bool DisplayDevice::takeLockTurn() {
    ++locks_;
    return !takeFailure(lockFailures_);
}

bool DisplayDevice::takeRestoreTurn() {
    ++restores_;
    return !takeFailure(restoreFailures_);
}

void DisplayDevice::observeBlit(const SurfaceDescription& source, std::span<const std::uint8_t> memory) {
    ++blits_;
    std::lock_guard lock(mutex_);
    // The observer runs with the mutex held, so it must not create or destroy surfaces or replace
    // the observer.
    if (blitObserver_) blitObserver_(source, memory);
}

}  // namespace halvera::display
