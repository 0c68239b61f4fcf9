// A window without a screen that records what playback asked of it.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "playback/playback_window.h"

namespace halvera::playback::test {

// Records the requests playback makes of its window, so that tests can check them without a
// display. Messages, fits and slider positions are kept in order of arrival, repaints and
// full-screen leaves as counts, and the button text as its latest value alone. Requests and checks
// may come from different threads, so the records are written and copied out under one mutex.
struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

class RecordingWindow final : public PlaybackWindow {
public:
    void showMessage(std::string text, std::string caption, MessageIcon icon) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        // Returns at once, as there is no user to dismiss the message, so the calling thread goes
        // on.
        messages_.push_back({std::move(text), std::move(caption), icon});
    }
    void fitToPicture(std::int32_t width, std::int32_t height) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        fits_.emplace_back(width, height);
    }
    void repaint() override {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++repaints_;
    }
    // A member's address serves as the handle: never null, different for each window and fixed for
    // its lifetime, so it needs no lock.
    PictureHandle pictureArea() override { return &pictureArea_; }
    void setPlayButtonText(std::string_view text) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        playButtonText_ = text;
    }
    void setSliderPosition(int position) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        // Repeats are kept too, so a test can check exactly how often the slider was moved.
        sliderPositions_.push_back(position);
    }
    void leaveFullScreen() override {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++fullScreenLeaves_;
    }

    std::vector<ShownMessage> messages() const { return locked(messages_); }
    std::vector<std::pair<int, int>> fits() const { return locked(fits_); }
    int repaints() const { return locked(repaints_); }
    std::string playButtonText() const { return locked(playButtonText_); }
    std::vector<int> sliderPositions() const { return locked(sliderPositions_); }
    int fullScreenLeaves() const { return locked(fullScreenLeaves_); }
    PictureHandle expectedPictureArea() { return &pictureArea_; }

private:
    // The reference delays reading the member until the lock is held; the returned copy stays
    // valid after later requests.
    template <class T>
    T locked(const T& value) const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    int pictureArea_ = 0;
    std::vector<ShownMessage> messages_;
    std::vector<std::pair<int, int>> fits_;
    int repaints_ = 0;
    std::string playButtonText_;
    std::vector<int> sliderPositions_;
    int fullScreenLeaves_ = 0;
};

}  // namespace halvera::playback::test
