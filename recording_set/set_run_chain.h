// The recordings of a set that one run plays one after another: from a
// span of the time line on, each played span becomes a part of the run,
// the gaps between them closed, so that the next recording's first
// picture follows the last one's at once. Run time is milliseconds from
// the first part's start; a chain ends at the set's end or where its run
// time would pass `longestMs`, and the next chain begins there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording_set/set_timeline.h"

namespace halvera::recording_set {

// Longer than anyone plays without touching the player, and well within
// the 32-bit run times of playback.
inline constexpr std::int64_t kLongestRunChainMs = std::int64_t{20} * 24 * 3600 * 1000;

// A span of the set as a part of a run: its recording's stamps
// [fromStamp, toStamp) play from run time runFromMs, set time setFromMs.
struct ChainPart {
    std::size_t span = 0;
    std::size_t recording = 0;
    std::uint32_t fromStamp = 0;
    std::uint32_t toStamp = 0;
    std::int64_t runFromMs = 0;
    std::int64_t setFromMs = 0;

    std::int64_t lengthMs() const { return std::int64_t{toStamp} - fromStamp; }
    std::int64_t runToMs() const { return runFromMs + lengthMs(); }
    std::int64_t setToMs() const { return setFromMs + lengthMs(); }
};

class SetRunChain {
public:
    // The chain from span `firstSpan` of `timeline` on (which must exist).
    SetRunChain(const SetTimeline& timeline, std::size_t firstSpan, std::int64_t longestMs = kLongestRunChainMs);

    const std::vector<ChainPart>& parts() const { return parts_; }
    std::size_t firstSpan() const { return parts_.front().span; }
    std::size_t lastSpan() const { return parts_.back().span; }
    std::int64_t lengthMs() const { return parts_.back().runToMs(); }

    // The part that plays run time `runMs` (the first before it, the last after it).
    const ChainPart& partAtRun(std::int64_t runMs) const;
    // The set time of run time `runMs`, held within its part.
    std::int64_t setTimeOfRun(std::int64_t runMs) const;
    // The run time at which the chain plays set time `setMs`; nothing when
    // it does not play it (before or after the chain, or in a gap).
    std::optional<std::int64_t> runTimeOfSet(std::int64_t setMs) const;

private:
    std::vector<ChainPart> parts_;
};

}  // namespace halvera::recording_set
