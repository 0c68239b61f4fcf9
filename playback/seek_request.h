// A seek posted to one playback loop: the place asked for and a serial
// number that tells a new request from one already taken, so that no
// value of the place has to stand for "none".
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace halvera::playback {

class SeekRequest {
public:
    // ---- The window thread ----
    // Asks for `timeMs` on the run's time line; a negative place lies
    // before it (the loop takes the request and moves nothing). A request
    // not yet taken is replaced.
    void post(std::int32_t timeMs) {
        const std::uint64_t posted = posted_.load();
        posted_ = pack(serialOf(posted) + 1, timeMs);
    }

    // ---- The loop it is posted to ----
    // The place of the newest request not yet taken, and takes it. One
    // read of one word: a request posted meanwhile stays pending.
    std::optional<std::int32_t> take() {
        const std::uint64_t posted = posted_.load();
        if (serialOf(posted) == taken_.load()) return std::nullopt;
        taken_ = serialOf(posted);
        return placeOf(posted);
    }

    // ---- Any thread ----
    // A request is posted that the loop has not taken yet.
    bool pending() const { return serialOf(posted_.load()) != taken_.load(); }
    // The place of the request pending, without taking it.
    std::optional<std::int32_t> pendingPlace() const {
        const std::uint64_t posted = posted_.load();
        if (serialOf(posted) == taken_.load()) return std::nullopt;
        return placeOf(posted);
    }

private:
    static std::uint64_t pack(std::uint32_t serial, std::int32_t timeMs) {
        return std::uint64_t{serial} << 32 | static_cast<std::uint32_t>(timeMs);
    }
    static std::uint32_t serialOf(std::uint64_t posted) { return static_cast<std::uint32_t>(posted >> 32); }
    static std::int32_t placeOf(std::uint64_t posted) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(posted & 0xFFFF'FFFFu));
    }

    // The serial number of the newest request (high half) and its place
    // (low half), written by the window thread only.
    std::atomic<std::uint64_t> posted_{0};
    // The serial number of the request last taken, written by the loop only.
    std::atomic<std::uint32_t> taken_{0};
};

}  // namespace halvera::playback
