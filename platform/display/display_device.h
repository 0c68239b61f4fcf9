// The one display of the process, which all display objects and surfaces
// share. The layer tells it what happens on it, and asks it before every
// lock and restore. The display here is memory: it grants every lock and
// restore and loses no surface, so the plain device below does nothing. A
// real display can refuse a lock or a restore and loses every surface on a
// display mode change; another device can take the plain one's place to
// behave that way.
#pragma once

#include <cstdint>
#include <span>

#include "platform/display/display_types.h"

namespace halvera::display {

class OffscreenSurface;

class DisplayDevice {
public:
    // The device in use: the plain one until another takes its place.
    static DisplayDevice& instance();
    // From now on `device` is in use; none puts the plain one back. Only
    // while no display object or surface is in use.
    static void replace(DisplayDevice* device);

    virtual void displayCreated() {}
    virtual void surfaceCreated(OffscreenSurface&) {}
    virtual void surfaceDestroyed(OffscreenSurface&) {}
    // Whether the lock or restore about to be made may succeed.
    virtual bool grantLock() { return true; }
    virtual bool grantRestore() { return true; }
    // A blit is about to show `source`, whose memory is `memory`.
    virtual void blitting(const SurfaceDescription&, std::span<const std::uint8_t>) {}

protected:
    // Surfaces may still report to the plain device while the process ends,
    // so it has nothing to destroy; another device is never deleted through
    // this class.
    ~DisplayDevice() = default;
};

}  // namespace halvera::display
