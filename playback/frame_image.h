// The last picture shown, kept for snapshots and printing: the Y plane
// (width x height bytes), then Cr, then Cb (a quarter of that each), with
// how its values read as colours. A picture handed on by reference is kept
// as that reference, and its bytes are laid out only when a reader asks.
// The video loop writes it; the window thread reads it through `read`. Both
// hold the image's own lock, so a reader never sees half a picture.
//
// The buffer starts at the size of a D1 picture and grows, once per run of
// larger pictures, to the picture stored; the largest picture the decoder
// accepts bounds it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/display/picture_colours.h"
#include "platform/display/picture_planes.h"
#include "playback/playback_limits.h"

namespace halvera::playback {

class FrameImage {
public:
    // The largest picture the decoder accepts: 4096 x 4096 luma pixels.
    static constexpr std::size_t largestArea = std::size_t{4096} * 4096;
    // Bytes of the largest picture kept.
    static constexpr std::size_t largestBytes = 3 * largestArea / 2;
    // Bytes held from the start, before any larger picture is stored.
    static constexpr std::size_t initialCapacity = kFrameImageCapacity;

    FrameImage();

    // Zero bytes throughout; no picture held.
    void clear();
    // Copies the three planes of a picture of `width` x `height` luma
    // pixels, growing the buffer when the picture needs more. A picture
    // larger than the largest the decoder accepts, one whose buffer cannot
    // be had, or one with a missing plane is not copied and leaves no
    // picture held.
    void store(const std::uint8_t* luma, const std::uint8_t* cr, const std::uint8_t* cb, std::uint32_t width,
               std::uint32_t height, display::PictureColours colours = {});
    // Keeps a picture by reference (`picture.keeper` set): nothing is copied
    // until a reader asks. The same refusals as store; a picture without a
    // keeper is copied as store does.
    void keep(display::PicturePlanes picture, display::PictureColours colours = {});
    // Bytes of the picture held; 0 when there is none.
    std::int32_t frameImageBytes() const { return bytes_.load(); }
    // Bytes the buffer holds now.
    std::size_t capacity() const;

    // Calls use(picture) with the bytes of the picture held, under the lock.
    template <class Use>
    decltype(auto) read(Use&& use) const {
        const std::lock_guard<std::mutex> hold(mutex_);
        layOutKept();
        return use(std::span<const std::uint8_t>(data_.get(), static_cast<std::size_t>(bytes_.load())));
    }
    // What is known of the picture held, beside its bytes: a picture is
    // always read with its own size, also in a recording whose size changes.
    struct Kept {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        display::PictureColours colours;
    };
    // The same, as use(picture, kept).
    template <class Use>
    decltype(auto) readPicture(Use&& use) const {
        const std::lock_guard<std::mutex> hold(mutex_);
        layOutKept();
        return use(std::span<const std::uint8_t>(data_.get(), static_cast<std::size_t>(bytes_.load())), kept_);
    }

private:
    // True when the buffer holds `bytes`, grown if need be; called locked.
    bool reserve(std::size_t bytes) const;
    // Copies the planes of a picture of `width` x `height` into the buffer,
    // which holds it; called locked.
    void copyPlanes(const std::uint8_t* luma, std::int32_t lumaPitch, const std::uint8_t* cr, const std::uint8_t* cb,
                    std::int32_t chromaPitch, std::uint32_t width, std::uint32_t height) const;
    // The picture kept by reference, copied into the buffer and let go;
    // called locked.
    void layOutKept() const;

    mutable std::mutex mutex_;
    mutable std::unique_ptr<std::uint8_t[]> data_;
    mutable std::size_t capacity_ = 0;
    mutable display::PicturePlanes reference_;  // until laid out
    std::atomic<std::int32_t> bytes_{0};
    Kept kept_;  // of the picture held
};

}  // namespace halvera::playback
