#include "playback/frame_image.h"

#include <algorithm>
#include <cstring>
#include <utility>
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
    reference_ = {};
    bytes_ = 0;
    kept_ = {};
}

bool FrameImage::reserve(std::size_t bytes) const {
    if (bytes <= capacity_) return true;
    // The old picture is given up before the larger buffer is asked for, so
    // that the two are never held at once.
    data_.reset();
    capacity_ = 0;
    // Not filled: the picture is written over it whole.
    data_.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (data_ == nullptr) {
        // Back to a buffer of the first size, which the reader may always use.
        data_.reset(new (std::nothrow) std::uint8_t[initialCapacity]());
        capacity_ = data_ != nullptr ? initialCapacity : 0;
        return false;
    }
    capacity_ = bytes;
    return true;
}

void FrameImage::copyPlanes(const std::uint8_t* luma, std::int32_t lumaPitch, const std::uint8_t* cr,
                            const std::uint8_t* cb, std::int32_t chromaPitch, std::uint32_t width,
                            std::uint32_t height) const {
    const std::size_t area = std::size_t{width} * height;
    const std::size_t chroma = area / 4;
    // Each plane as one run of bytes when its rows follow each other, row by
    // row otherwise. The chroma planes hold width / 2 by height / 2 samples;
    // a picture of odd size leaves the rest of its quarter of the area zero,
    // as the decoder's packed planes have it.
    const auto copyPlane = [](std::uint8_t* to, const std::uint8_t* from, std::int32_t pitch, std::size_t rowBytes,
                              std::size_t rows, std::size_t bytes) {
        if (static_cast<std::size_t>(pitch) == rowBytes) {
            std::memcpy(to, from, rowBytes * rows);
        } else {
            for (std::size_t row = 0; row < rows; ++row, from += pitch) std::memcpy(to + row * rowBytes, from, rowBytes);
        }
        std::memset(to + rowBytes * rows, 0, bytes - rowBytes * rows);
    };
    copyPlane(data_.get(), luma, lumaPitch, width, height, area);
    copyPlane(data_.get() + area, cr, chromaPitch, width / 2, height / 2, chroma);
    copyPlane(data_.get() + area + chroma, cb, chromaPitch, width / 2, height / 2, chroma);
}

void FrameImage::store(const std::uint8_t* luma, const std::uint8_t* cr, const std::uint8_t* cb, std::uint32_t width,
                       std::uint32_t height, display::PictureColours colours) {
    const std::lock_guard<std::mutex> hold(mutex_);
    bytes_ = 0;
    reference_ = {};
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

void FrameImage::keep(display::PicturePlanes picture, display::PictureColours colours) {
    const std::lock_guard<std::mutex> hold(mutex_);
    bytes_ = 0;
    reference_ = {};
    kept_ = {picture.width, picture.height, colours};
    const std::size_t area = std::size_t{picture.width} * picture.height;
    // Room for the bytes now, so that a reader always finds them; a picture
    // kept by reference touches the buffer only when a reader asks.
    if (area > largestArea || !picture.hasPlanes() || !reserve(3 * area / 2)) return;
    if (picture.keeper)
        reference_ = std::move(picture);
    else
        copyPlanes(picture.luma, picture.lumaPitch, picture.cr, picture.cb, picture.chromaPitch, picture.width,
                   picture.height);
    bytes_ = static_cast<std::int32_t>(3 * area / 2);
}

void FrameImage::layOutKept() const {
    if (!reference_.keeper) return;
    copyPlanes(reference_.luma, reference_.lumaPitch, reference_.cr, reference_.cb, reference_.chromaPitch,
               reference_.width, reference_.height);
    reference_ = {};
}

}  // namespace halvera::playback
