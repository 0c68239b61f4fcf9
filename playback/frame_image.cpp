#include "playback/frame_image.h"

#include <cstring>
#include <new>

namespace halvera::playback {

FrameImage::FrameImage() : data_(std::make_unique<std::uint8_t[]>(initialCapacity)), capacity_(initialCapacity) {}

std::size_t FrameImage::capacity() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return capacity_;
}

void FrameImage::clear() {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (capacity_ > 0) std::memset(data_.get(), 0, capacity_);
    bytes_ = 0;
    kept_ = {};
}

bool FrameImage::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return true;
    // The old picture is given up before the larger buffer is asked for, so
    // that the two are never held at once.
    data_.reset();
    capacity_ = 0;
    data_.reset(new (std::nothrow) std::uint8_t[bytes]());
    if (data_ == nullptr) {
        // Back to a buffer of the first size, which the reader may always use.
        data_.reset(new (std::nothrow) std::uint8_t[initialCapacity]());
        capacity_ = data_ != nullptr ? initialCapacity : 0;
        return false;
    }
    capacity_ = bytes;
    return true;
}

void FrameImage::store(const std::uint8_t* luma, const std::uint8_t* cr, const std::uint8_t* cb, std::uint32_t width,
                       std::uint32_t height, display::PictureColours colours) {
    const std::lock_guard<std::mutex> hold(mutex_);
    bytes_ = 0;
    kept_ = {width, height, colours};
    const std::size_t area = std::size_t{width} * height;
    if (area > largestArea || luma == nullptr || cr == nullptr || cb == nullptr) return;
    const std::size_t total = 3 * area / 2;
    if (!reserve(total)) return;
    const std::size_t chroma = area / 4;
    std::memcpy(data_.get(), luma, area);
    std::memcpy(data_.get() + area, cr, chroma);
    std::memcpy(data_.get() + area + chroma, cb, chroma);
    bytes_ = static_cast<std::int32_t>(total);
}

}  // namespace halvera::playback
