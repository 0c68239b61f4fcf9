// The picture's time line as the video loop publishes it for the sound to
// follow: the run time of the picture on show and the clock tick at which
// it stood there, kept in one word so that a reader never pairs a place
// with another place's tick, and a serial number that is odd while a time
// line is open. A run opens its line with its first frame and closes it
// when its pictures end, before the position jumps to the duration.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace halvera::playback {

struct PicturePoint {
    std::int32_t positionMs = 0;  // run time of the picture on show
    std::uint32_t tickMs = 0;     // the clock tick at which it stood there
};

class PictureTimeLine {
public:
    // ---- The video loop ----
    // The picture stands at `positionMs` at `tickMs`; opens a new time line
    // when none is open.
    void show(std::int32_t positionMs, std::uint32_t tickMs) {
        point_ = std::uint64_t{static_cast<std::uint32_t>(positionMs)} << 32 | tickMs;
        const std::uint32_t serial = serial_.load();
        if (!isOpen(serial)) serial_ = serial + 1;
    }
    // No picture to follow from here on, until a line opens again.
    void close() {
        const std::uint32_t serial = serial_.load();
        if (isOpen(serial)) serial_ = serial + 1;
    }

    // ---- Any thread ----
    // Where the picture stands on the open time line; none while no line is open.
    std::optional<PicturePoint> current() const {
        if (!isOpen(serial_.load())) return std::nullopt;
        const std::uint64_t point = point_.load();
        return PicturePoint{static_cast<std::int32_t>(static_cast<std::uint32_t>(point >> 32)),
                            static_cast<std::uint32_t>(point & 0xFFFF'FFFFu)};
    }
    // Counts the lines opened and closed: odd while one is open.
    std::uint32_t serial() const { return serial_.load(); }

private:
    static bool isOpen(std::uint32_t serial) { return serial % 2 == 1; }

    // Written by the video loop only: the point before the serial that
    // opens its line, so that a reader who sees the line open sees its point.
    std::atomic<std::uint64_t> point_{0};
    std::atomic<std::uint32_t> serial_{0};
};

}  // namespace halvera::playback
