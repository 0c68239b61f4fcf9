// The one display of the process, which all display objects and surfaces
// share. Besides keeping count of what happens on it, it can be made to
// misbehave the way a real display does, so that tests can see how callers
// cope: a display mode change loses every surface, and locks or restores can
// be made to fail.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <span>

#include "platform/display/display_types.h"

namespace halvera::display {

class OffscreenSurface;

struct DisplayCounts {
    std::uint64_t displaysCreated = 0;
    std::uint64_t surfacesCreated = 0;
    std::uint64_t locks = 0;
    std::uint64_t restores = 0;
    std::uint64_t blits = 0;
};

// Sees the source of every blit that is carried out: its description and
// all of its memory.
using BlitObserver = std::function<void(const SurfaceDescription&, std::span<const std::uint8_t>)>;

class DisplayDevice {
public:
    static DisplayDevice& instance();

    DisplayCounts counts() const;

    // As a display mode change does: every off-screen surface that exists is
    // lost. The primary surface is the window itself and has nothing to lose.
    void loseAllSurfaces();
    // The next `count` locks fail; the next `count` restores fail.
    void failNextLocks(std::uint32_t count);
    void failNextRestores(std::uint32_t count);
    void setBlitObserver(BlitObserver observer);
    // Forgets the failures still planned and the observer.
    void clearFaults();

    // Used by the layer itself.
    void countDisplay() { ++displaysCreated_; }
    void addSurface(OffscreenSurface& surface);
    void removeSurface(OffscreenSurface& surface);
    bool takeLockTurn();     // false when this lock is to fail
    bool takeRestoreTurn();  // false when this restore is to fail
    void observeBlit(const SurfaceDescription& source, std::span<const std::uint8_t> memory);

private:
    static bool takeFailure(std::atomic<std::uint32_t>& planned);

    mutable std::mutex mutex_;
    std::set<OffscreenSurface*> surfaces_;
    BlitObserver blitObserver_;
    std::atomic<std::uint64_t> displaysCreated_{0};
    std::atomic<std::uint64_t> surfacesCreated_{0};
    std::atomic<std::uint64_t> locks_{0};
    std::atomic<std::uint64_t> restores_{0};
    std::atomic<std::uint64_t> blits_{0};
    std::atomic<std::uint32_t> lockFailures_{0};
    std::atomic<std::uint32_t> restoreFailures_{0};
};

}  // namespace halvera::display
