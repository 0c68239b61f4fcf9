// The copy of the last picture shown, kept for snapshots and printing: the
// Y plane (width x height bytes), then Cr, then Cb (a quarter of that each).
// The video loop writes it; the window thread reads it through `read`. Both
// hold the image's own lock, so a reader never sees half a picture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "playback_limits.h"

namespace halvera::playback {

class FrameImage {
public:
    static constexpr std::size_t capacity = kFrameImageCapacity;

    FrameImage();

    // Zero bytes throughout; no picture held.
    void clear();
    // Copies the three planes of a picture of `area` luma pixels. A picture
    // whose 3 x area / 2 bytes exceed the capacity is not copied and leaves
    // no picture held; so does a missing plane.
    void store(const std::uint8_t* luma, const std::uint8_t* cr, const std::uint8_t* cb, std::size_t area);
    // Bytes of the picture held; 0 when there is none.
    std::int32_t frameImageBytes() const { return bytes_.load(); }

    // Calls use(picture) with the bytes of the picture held, under the lock.
    template <class Use>
    decltype(auto) read(Use&& use) const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return use(std::span<const std::uint8_t>(data_.get(), static_cast<std::size_t>(bytes_.load())));
    }

private:
    mutable std::mutex mutex_;
    std::unique_ptr<std::uint8_t[]> data_;
    std::atomic<std::int32_t> bytes_{0};
};

}  // namespace halvera::playback
