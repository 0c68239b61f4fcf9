/*
 * Installs itself as the display device when constructed and puts nullptr in its place when
 * destroyed. In between it counts calls, refuses as many locks and restores as were planned, and
 * tracks live surfaces so that all can be marked lost together. The mutex guards the surface set
 * and the observer; the counters are atomic.
 */
#include "tests/display/faulty_display.h"

#include <utility>

#include "platform/display/offscreen_surface.h"

namespace halvera::test {

FaultyDisplay::FaultyDisplay() { display::DisplayDevice::replace(this); }

FaultyDisplay::~FaultyDisplay() { display::DisplayDevice::replace(nullptr); }

DisplayCounts FaultyDisplay::counts() const {
    return {displaysCreated_.load(), surfacesCreated_.load(), locks_.load(), restores_.load(), blits_.load()};
}

void FaultyDisplay::loseAllSurfaces() {
    std::lock_guard lock(mutex_);
    for (display::OffscreenSurface* surface : surfaces_) surface->markLost();
}

void FaultyDisplay::setBlitObserver(BlitObserver observer) {
    std::lock_guard lock(mutex_);
    blitObserver_ = std::move(observer);
}

void FaultyDisplay::surfaceCreated(display::OffscreenSurface& surface) {
    std::lock_guard lock(mutex_);
    surfaces_.insert(&surface);
    ++surfacesCreated_;
}

void FaultyDisplay::surfaceDestroyed(display::OffscreenSurface& surface) {
    std::lock_guard lock(mutex_);
    surfaces_.erase(&surface);
}

// Takes one planned failure without ever going below zero. A failed exchange reloads left, so the
// loop retries with the current number: with 2 planned, three calls give true, true, false.
bool FaultyDisplay::takeFailure(std::atomic<std::uint32_t>& planned) {
    std::uint32_t left = planned.load();
    while (left > 0 && !planned.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

bool FaultyDisplay::grantLock() {
    ++locks_;
    return !takeFailure(lockFailures_);
}

bool FaultyDisplay::grantRestore() {
    ++restores_;
    return !takeFailure(restoreFailures_);
}

void FaultyDisplay::blitting(const display::SurfaceDescription& source, std::span<const std::uint8_t> memory) {
    ++blits_;
    std::lock_guard lock(mutex_);
    // Runs under the mutex, so an observer must not call back into functions that lock it.
    if (blitObserver_) blitObserver_(source, memory);
}

}  // namespace halvera::test
