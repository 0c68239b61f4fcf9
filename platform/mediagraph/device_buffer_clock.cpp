#include "platform/mediagraph/device_buffer_clock.h"

#include <algorithm>

namespace halvera::mediagraph {

void DeviceBufferClock::reset(std::uint32_t bufferBytes, std::uint32_t bytesPerSecond) {
    bufferBytes_ = bufferBytes;
    bytesPerSecond_ = bytesPerSecond;
    expectedQueued_ = 0;
    lastTaken_.reset();
}

void DeviceBufferClock::queued(std::uint32_t count) {
    expectedQueued_ += count;
}

void DeviceBufferClock::cleared() {
    expectedQueued_ = 0;
    lastTaken_.reset();
}

std::uint32_t DeviceBufferClock::unheardBytes(std::uint32_t queuedNow, TimePoint now) {
    if (queuedNow < expectedQueued_) lastTaken_ = now;  // the device took a buffer since the last look
    expectedQueued_ = queuedNow;
    // Of the buffer taken before the last one: when the last taking is not
    // known (none yet, or the device has taken nothing for two buffers'
    // time: paused, or stalled), half of it, as on average.
    std::uint64_t rest = bufferBytes_ / 2;
    if (lastTaken_ && bytesPerSecond_ > 0) {
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(now - *lastTaken_).count();
        const auto sinceUs = static_cast<std::uint64_t>(std::max<std::int64_t>(since, 0));
        const std::uint64_t played = sinceUs * bytesPerSecond_ / 1'000'000;
        if (played < 2ull * bufferBytes_) rest = bufferBytes_ - std::min<std::uint64_t>(played, bufferBytes_);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(queuedNow + bufferBytes_ + rest, UINT32_MAX));
}

}  // namespace halvera::mediagraph
