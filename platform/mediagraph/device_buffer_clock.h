// Where a device that takes its sound a buffer at a time stands within the
// buffer it is playing. SDL's queue tells only what the device has not yet
// taken; the device takes a whole buffer at once and then plays it for a
// buffer's time, so the queue alone moves in steps of a buffer (32 ms at
// 8000 Hz and 256 samples), and so would any clock read from it. Watching
// when the queue drops by more than was written marks when the device took
// a buffer; the time since then says how much of the buffer before it is
// still to be heard.
//
// What a device does with a buffer after taking it SDL does not tell; it is
// taken to play one buffer's time later (a sound server's or a DMA ring's
// latency), as other players assume of SDL's devices. So the sound not yet
// heard is what is queued, the buffer taken last, and the rest of the one
// before it; half of that one while the device's rhythm is not known.
//
// The clock keeps no lock: its owner changes the queue and tells the clock
// under one lock of its own, so that a look at the queue never falls
// between a write and its note.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace halvera::mediagraph {

class DeviceBufferClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A device opened that takes `bufferBytes` at a time and plays
    // `bytesPerSecond`; nothing taken yet.
    void reset(std::uint32_t bufferBytes, std::uint32_t bytesPerSecond);
    // `count` bytes were put into the queue.
    void queued(std::uint32_t count);
    // The queue was emptied: nothing of what is known still plays.
    void cleared();
    // Bytes not yet heard at `now`, with `queuedNow` bytes in the queue.
    // Each call also notes whether the device has taken a buffer since the
    // call before.
    std::uint32_t unheardBytes(std::uint32_t queuedNow, TimePoint now);

private:
    std::uint32_t bufferBytes_ = 0;
    std::uint32_t bytesPerSecond_ = 0;
    std::uint64_t expectedQueued_ = 0;  // the queue at the last look, plus what was queued since
    std::optional<TimePoint> lastTaken_;
};

}  // namespace halvera::mediagraph
