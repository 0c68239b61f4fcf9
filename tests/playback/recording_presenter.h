// A presenter that keeps what it was given: for each present the position
// of the run at that moment, the luma address and a checksum of the planes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "playback/frame_presenter.h"
#include "playback/playback_context.h"
#include "tests/support/context_access.h"

namespace halvera::playback::test {

struct Presented {
    std::int32_t positionMs;
    const std::uint8_t* luma;
    std::uint64_t checksum;  // of Y, then the first and the second chroma plane
    std::uint32_t positionTickMs = 0;  // when watched: the time line's tick, 0 while none is open
    std::uint32_t tick = 0;            // the clock's time, when watched
    bool stepBackAsked = false;        // when watched: a step back still asked for
};

// FNV-1a over a run of bytes, continued from `seed`.
inline std::uint64_t checksumOf(std::span<const std::uint8_t> bytes, std::uint64_t seed = 1469598103934665603ull) {
    // The product wraps modulo 2^64. An empty run returns the seed, and passing one plane's result
    // as the next seed gives the same sum as hashing the planes joined together.
    for (const std::uint8_t byte : bytes) seed = (seed ^ byte) * 1099511628211ull;
    return seed;
}

class RecordingPresenter final : public FramePresenter {
public:
    // Notes the context's position and time line at each present.
    void watchPosition(const PlaybackContext* context) { context_ = context; }
    // `now` gives the time of each present without moving any clock.
    void watchTime(std::function<std::uint32_t()> now) { now_ = std::move(now); }
    void failCreate(bool fail) { failCreate_ = fail; }

    bool create(SurfaceFormat format, PictureHandle window, std::uint32_t width, std::uint32_t height) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++creates_;
        format_ = format;
        window_ = window;
        width_ = width;
        height_ = height;
        live_ = !failCreate_;
        return live_;
    }
    int present(const std::uint8_t* luma, const std::uint8_t* first, const std::uint8_t* second) override {
        const std::size_t area = std::size_t{width_} * height_;
        std::uint64_t sum = checksumOf({luma, area});
        sum = checksumOf({first, area / 4}, sum);
        sum = checksumOf({second, area / 4}, sum);
        const std::lock_guard<std::mutex> hold(mutex_);
        presents_.push_back({context_ != nullptr ? context_->facts().positionMs : 0, luma, sum,
                             context_ != nullptr ? shownTick(*context_) : 0u, now_ ? now_() : 0u,
                             context_ != nullptr && context_->stepBackAsked()});
        return 1;
    }
    void setColours(display::PictureColours colours) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        colours_ = colours;
    }
    display::PictureColours colours() const { return locked(colours_); }
    void release() override {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++releases_;
        live_ = false;
    }

    std::vector<Presented> presents() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return presents_;
    }
    std::size_t presentCount() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return presents_.size();
    }
    // Positions of the distinct pictures shown, in order (the repeats of a
    // paused picture counted once).
    std::vector<std::int32_t> shownPositions() const {
        std::vector<std::int32_t> positions;
        const std::lock_guard<std::mutex> hold(mutex_);
        // Each record is compared only with the one before it, so a picture returned to later
        // counts again: positions 0, 0, 40, 0 with matching checksums give 0, 40, 0.
        for (std::size_t i = 0; i < presents_.size(); ++i)
            if (i == 0 || presents_[i].positionMs != presents_[i - 1].positionMs ||
                presents_[i].checksum != presents_[i - 1].checksum)
                positions.push_back(presents_[i].positionMs);
        return positions;
    }
    int creates() const { return locked(creates_); }
    int releases() const { return locked(releases_); }
    bool live() const { return locked(live_); }
    SurfaceFormat format() const { return locked(format_); }
    PictureHandle window() const { return locked(window_); }
    std::uint32_t width() const { return locked(width_); }
    std::uint32_t height() const { return locked(height_); }

private:
    // Takes a reference so that the member is read only once the lock is held; the copy is made
    // before it is let go. The mutex is not recursive, so a caller must not hold it already.
    template <class T>
    T locked(const T& value) const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return value;
    }

    const PlaybackContext* context_ = nullptr;
    std::function<std::uint32_t()> now_;
    std::atomic<bool> failCreate_{false};
    mutable std::mutex mutex_;
    display::PictureColours colours_;
    int creates_ = 0;
    int releases_ = 0;
    bool live_ = false;
    SurfaceFormat format_ = SurfaceFormat::Yuy2;
    PictureHandle window_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<Presented> presents_;
};

}  // namespace halvera::playback::test
