// When each picture of a run is due on the run's clock. A picture is due a
// frame's delay (its stored spacing at the rate) after the picture before
// it was due, not after the loop got round to that one, so late wake-ups
// and slow decodes of up to a frame never add up. The deadlines start
// afresh, from before the next picture's decode, after the start, a seek,
// a pause or a step, a change of rate, frames that gave no picture, and a
// picture more than a frame late: the loop makes up lateness of up to a
// frame, and does not rush pictures through to make up more.
#pragma once

#include <cstdint>
#include <optional>

namespace halvera::playback {

class PictureDeadlines {
public:
    // When the picture whose decode began at `decodeStart` was due: on the
    // deadlines of the pictures before it at the same delay factor, never
    // later than its decode began nor more than `frameMs` (its own delay)
    // before it; else from its decode.
    std::uint32_t dueAt(std::uint32_t decodeStart, double delayFactor, std::uint32_t frameMs) const {
        if (!next_ || next_->delayFactor != delayFactor) return decodeStart;
        const auto late = static_cast<std::int32_t>(decodeStart - next_->tick);  // signed: wraps safely
        return late < 0 || late > static_cast<std::int64_t>(frameMs) ? decodeStart : next_->tick;
    }
    // The picture due at `dueAt` is shown: the next one is due `delayMs`
    // later, which this gives.
    std::uint32_t showAndPlanNext(std::uint32_t dueAt, std::uint32_t delayMs, double delayFactor) {
        next_ = Due{dueAt + delayMs, delayFactor};
        return next_->tick;
    }
    // How late the picture due next is at `now`, on deadlines at the same
    // delay factor; 0 when it is not late or none is planned.
    std::uint32_t latenessAt(std::uint32_t now, double delayFactor) const {
        if (!next_ || next_->delayFactor != delayFactor) return 0;
        const auto late = static_cast<std::int32_t>(now - next_->tick);  // signed: wraps safely
        return late > 0 ? static_cast<std::uint32_t>(late) : 0;
    }
    // When the picture due next is due; only while one is planned.
    std::uint32_t nextDue() const { return next_ ? next_->tick : 0; }
    // The picture due next is passed over: the one after it is due
    // `delayMs` after it was due, which this gives.
    std::uint32_t passOver(std::uint32_t delayMs) {
        if (next_) next_->tick += delayMs;
        return nextDue();
    }
    // The next picture starts the deadlines afresh.
    void restart() { next_.reset(); }

private:
    struct Due {
        std::uint32_t tick;
        double delayFactor;
    };
    std::optional<Due> next_;
};

}  // namespace halvera::playback
