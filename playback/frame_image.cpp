#include "frame_image.h"

#include <cstring>

namespace halvera::playback {

FrameImage::FrameImage() : data_(std::make_unique<std::uint8_t[]>(capacity)) {}

void FrameImage::clear() {
    const std::lock_guard<std::mutex> hold(mutex_);
    std::memset(data_.get(), 0, capacity);
    bytes_ = 0;
}

void FrameImage::store(const std::uint8_t* luma, const std::uint8_t* cr, const std::uint8_t* cb,
                       std::size_t area) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const std::size_t total = 3 * area / 2;
    if (total > capacity || luma == nullptr || cr == nullptr || cb == nullptr) {
        bytes_ = 0;
        return;
    }
    const std::size_t chroma = area / 4;
    std::memcpy(data_.get(), luma, area);
    std::memcpy(data_.get() + area, cr, chroma);
    std::memcpy(data_.get() + area + chroma, cb, chroma);
    bytes_ = static_cast<std::int32_t>(total);
}

}  // namespace halvera::playback
