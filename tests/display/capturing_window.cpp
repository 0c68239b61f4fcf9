/*
 * Registers itself with the window registry for as long as it lives and records what it is shown.
 * A new picture and its area replace the ones before, while the count goes on growing. One mutex
 * guards all of this, yet two getters called in turn may see different pictures.
 */
#include "tests/display/capturing_window.h"

#include <utility>

#include "platform/display/window_registry.h"

namespace halvera::test {

// handle_ is declared last, so registration runs once every other member exists.
CapturingWindow::CapturingWindow(QSize clientSize)
    : clientSize_(clientSize), handle_(display::WindowRegistry::instance().add(*this)) {}

CapturingWindow::~CapturingWindow() { display::WindowRegistry::instance().remove(handle_); }

void CapturingWindow::resize(QSize clientSize) {
    std::lock_guard lock(mutex_);
    clientSize_ = clientSize;
}

QImage CapturingWindow::lastPicture() const {
    std::lock_guard lock(mutex_);
    return lastPicture_;
}

QRect CapturingWindow::lastArea() const {
    std::lock_guard lock(mutex_);
    return lastArea_;
}

int CapturingWindow::pictureCount() const {
    std::lock_guard lock(mutex_);
    return pictureCount_;
}

QSize CapturingWindow::clientSize() const {
    std::lock_guard lock(mutex_);
    return clientSize_;
}

void CapturingWindow::showPicture(QImage picture, QRect area) {
    std::lock_guard lock(mutex_);
    lastPicture_ = std::move(picture);
    lastArea_ = area;
    ++pictureCount_;
}

}  // namespace halvera::test
