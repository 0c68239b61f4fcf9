// An off-screen surface: memory in one of the pixel formats that a caller
// locks to write a picture into, and that a blit then shows. Like video
// memory it can be lost, after which locks fail until it is restored.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "platform/display/display_types.h"
#include "platform/display/picture_planes.h"
#include "platform/display/surface_memory.h"

namespace halvera::display {

class OffscreenSurface {
public:
    OffscreenSurface(PixelFormat format, std::uint32_t width, std::uint32_t height);
    ~OffscreenSurface();
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;

    // Locks the whole surface for writing and describes it.
    DisplayResult lock(SurfaceDescription& description);
    DisplayResult unlock();
    DisplayResult restore();

    bool isLost() const { return lost_; }
    bool isLocked() const { return locked_; }
    void markLost() { lost_ = true; }

    // While locked: the surface shows `picture` by reference from now on,
    // in place of its memory, until the next lock. A YV12 surface only; the
    // picture must be of the surface's size and hold a keeper.
    DisplayResult attach(PicturePlanes picture);
    // The picture attached; one without planes when the memory is shown.
    const PicturePlanes& attached() const { return attached_; }

    // How many samples wide one sample is against its height; 1 until set.
    void setSampleAspect(double aspect) { sampleAspect_ = aspect; }
    double sampleAspect() const { return sampleAspect_; }

    // How the picture held reads as colours; BT.601, limited range, until set.
    void setColours(PictureColours colours) { colours_ = colours; }
    PictureColours colours() const { return colours_; }

    PixelFormat format() const { return format_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // The description and memory a blit reads; only while not locked.
    SurfaceDescription contents();
    std::span<const std::uint8_t> bytes() const { return {memory_.data(), memory_.size()}; }

private:
    PixelFormat format_;
    std::uint32_t width_;
    std::uint32_t height_;
    SurfaceMemory memory_;
    PictureColours colours_;
    PicturePlanes attached_;
    double sampleAspect_ = 1;
    std::atomic<bool> lost_{false};
    std::atomic<bool> locked_{false};
};

}  // namespace halvera::display
