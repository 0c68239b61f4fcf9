// Where a set's playback stands: the chain of recordings the run plays
// (set_run_chain.h), the run time a time asked for is played at, the
// recording on show as the run goes on, and the chain that follows when
// one ends. Playback sees only the chain's recordings and run times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "recording_set/set_run_chain.h"
#include "recording_set/set_timeline.h"

namespace halvera::recording_set {

// Where a set time is played: the place on the set, and the run time of
// the chain that plays it; `newChain` when a chain other than the one
// before plays it (a new run).
struct SetRunPlace {
    SetPlace place;
    std::int64_t runMs = 0;
    bool newChain = false;
};

class SetPlayhead {
public:
    explicit SetPlayhead(const SetTimeline& timeline, std::int64_t longestChainMs = kLongestRunChainMs)
        : timeline_(timeline), longestChainMs_(longestChainMs) {}

    // Where set time `setMs` is played (the next span's start in a gap): in
    // the current chain when it plays that time (the recording on show
    // follows once the run gets there), else in a chain from that
    // recording on. Nothing past the end, and no chain then.
    std::optional<SetRunPlace> goTo(std::int64_t setMs);
    // The chain after the current one, from its start; nothing after the
    // last (and no chain then).
    std::optional<SetRunPlace> advance();
    // The chain from the span after the current chain's first, for a run
    // that could not play its first recording; nothing after the last.
    std::optional<SetRunPlace> passOverFirst();
    // The chain being played; none before goTo or after the last.
    const SetRunChain* chain() const { return chain_ ? &*chain_ : nullptr; }

    // The run of the chain stands at run time `runMs`.
    void follow(std::int64_t runMs) { runMs_ = runMs; }
    // The recording on show; nothing with no chain.
    std::optional<std::size_t> current() const;
    // The set time of run time `runMs` of the chain, held within its
    // parts; 0 with none.
    std::int64_t setTimeOf(std::int64_t runMs) const;

private:
    std::optional<SetRunPlace> startChainAt(const SetPlace& place);
    // The chain from span `span` on, from its start; none past the last.
    std::optional<SetRunPlace> startChainAtSpan(std::size_t span);

    const SetTimeline& timeline_;
    std::int64_t longestChainMs_;
    std::optional<SetRunChain> chain_;
    std::int64_t runMs_ = 0;
};

}  // namespace halvera::recording_set
