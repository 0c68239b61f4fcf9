// A display that misbehaves the way a real one does, on demand, so that a
// test sees how callers cope: a display mode change loses every surface,
// and locks or restores can be made to fail. It counts what happens on it
// and can watch every blit. It is the display in use for as long as it
// lives; make it before any display object or surface of the test.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <span>

#include "platform/display/display_device.h"

namespace halvera::test {

struct DisplayCounts {
    std::uint64_t displaysCreated = 0;
    std::uint64_t surfacesCreated = 0;
    std::uint64_t locks = 0;
    std::uint64_t restores = 0;
    std::uint64_t blits = 0;
};

// Sees the source of every blit that is carried out: its description and
// all of its memory.
using BlitObserver = std::function<void(const display::SurfaceDescription&, std::span<const std::uint8_t>)>;

class FaultyDisplay final : public display::DisplayDevice {
public:
    FaultyDisplay();
    ~FaultyDisplay();
    FaultyDisplay(const FaultyDisplay&) = delete;
    FaultyDisplay& operator=(const FaultyDisplay&) = delete;

    DisplayCounts counts() const;

    // As a display mode change does: every off-screen surface that exists is
    // lost. The primary surface is the window itself and has nothing to lose.
    void loseAllSurfaces();
    // The next `count` locks fail; the next `count` restores fail.
    void failNextLocks(std::uint32_t count) { lockFailures_ = count; }
    void failNextRestores(std::uint32_t count) { restoreFailures_ = count; }
    void setBlitObserver(BlitObserver observer);

    void displayCreated() override { ++displaysCreated_; }
    void surfaceCreated(display::OffscreenSurface& surface) override;
    void surfaceDestroyed(display::OffscreenSurface& surface) override;
    bool grantLock() override;
    bool grantRestore() override;
    void blitting(const display::SurfaceDescription& source, std::span<const std::uint8_t> memory) override;

private:
    static bool takeFailure(std::atomic<std::uint32_t>& planned);

    mutable std::mutex mutex_;
    std::set<display::OffscreenSurface*> surfaces_;
    BlitObserver blitObserver_;
    std::atomic<std::uint64_t> displaysCreated_{0};
    std::atomic<std::uint64_t> surfacesCreated_{0};
    std::atomic<std::uint64_t> locks_{0};
    std::atomic<std::uint64_t> restores_{0};
    std::atomic<std::uint64_t> blits_{0};
    std::atomic<std::uint32_t> lockFailures_{0};
    std::atomic<std::uint32_t> restoreFailures_{0};
};

}  // namespace halvera::test
