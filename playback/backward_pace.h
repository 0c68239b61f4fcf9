// When each picture is due while playing backwards. Going backwards shows
// pictures already decoded, except at the start of a group, where the group
// before is decoded again first and the loop stands for that long. Each
// picture is due a frame's delay after the one before it was due, so the
// time line keeps the recorded pace at the rate: pictures whose time went by
// while a group was decoded are passed over rather than shown late. The
// pace starts afresh when going backwards begins and when it falls behind
// by more than `kLongestLateMs`.
#pragma once

#include <cstdint>
#include <optional>

namespace halvera::playback {

class BackwardPace {
public:
    static constexpr std::uint32_t kLongestLateMs = 1000;

    bool running() const { return due_.has_value(); }
    // Going backwards begins at `now`: the picture on show was due then.
    void begin(std::uint32_t now) { due_ = now; }
    void stop() { due_.reset(); }
    // A picture `delayMs` after the last one due is late by more than its
    // own delay at `now`: it should be passed over if an earlier one is at
    // hand.
    bool isPast(std::uint32_t delayMs, std::uint32_t now) const {
        const auto late = static_cast<std::int32_t>(now - (*due_ + delayMs));  // signed: wraps safely
        return late > static_cast<std::int64_t>(delayMs);
    }
    // The picture `delayMs` after the last one due is taken, shown or passed over.
    void advance(std::uint32_t delayMs) { *due_ += delayMs; }
    // How long from `now` until the last picture taken is due; 0 when it
    // is due already.
    std::uint32_t waitFrom(std::uint32_t now) {
        const auto left = static_cast<std::int32_t>(*due_ - now);  // signed: wraps safely
        if (left > 0) return static_cast<std::uint32_t>(left);
        if (-static_cast<std::int64_t>(left) > kLongestLateMs) due_ = now;
        return 0;
    }

private:
    std::optional<std::uint32_t> due_;
};

}  // namespace halvera::playback
