/*
 * Turns set times into run times of a chain, keeping the current chain while it covers the time
 * asked for and starting another when it does not. goTo, advance and passOverFirst share
 * startChainAt for a new chain, and drop the chain when nothing is left to play. The recording on
 * show depends on the run time last passed to follow, or set when a chain starts.
 */
#include "recording_set/set_playhead.h"

#include <algorithm>

namespace halvera::recording_set {

std::optional<SetRunPlace> SetPlayhead::goTo(std::int64_t setMs) {
    const std::optional<SetPlace> place = timeline_.placeAt(std::max<std::int64_t>(setMs, 0));
    if (!place) {
        chain_.reset();
        return std::nullopt;
    }
    // runMs_ is left alone here, so current() still names the old recording until follow reports
    // the new run time.
    if (chain_) {
        // A seek in the run: the recording on show changes when the run gets there.
        if (const std::optional<std::int64_t> runMs = chain_->runTimeOfSet(place->setMs))
            return SetRunPlace{*place, *runMs, false};
    }
    return startChainAt(*place);
}

std::optional<SetRunPlace> SetPlayhead::startChainAt(const SetPlace& place) {
    const std::optional<std::size_t> span = timeline_.spanOf(place.recording);
    if (!span) {
        chain_.reset();
        return std::nullopt;
    }
    // The chain begins at the span's start even when the place lies inside it: 30000 ms into the
    // span gives run time 30000.
    chain_.emplace(timeline_, *span, longestChainMs_);
    runMs_ = chain_->runTimeOfSet(place.setMs).value_or(0);
    return SetRunPlace{place, runMs_, true};
}

std::optional<SetRunPlace> SetPlayhead::advance() {
    if (!chain_) return std::nullopt;
    return startChainAtSpan(chain_->lastSpan() + 1);
}

// For a chain of spans 2 to 5 this starts again at span 3, where advance would go to 6.
std::optional<SetRunPlace> SetPlayhead::passOverFirst() {
    if (!chain_) return std::nullopt;
    return startChainAtSpan(chain_->firstSpan() + 1);
}

std::optional<SetRunPlace> SetPlayhead::startChainAtSpan(std::size_t next) {
    if (next >= timeline_.spans().size()) {
        chain_.reset();
        return std::nullopt;
    }
    const SetSpan& span = timeline_.spans()[next];
    const SetRecording& recording = timeline_.recordings()[span.recording];
    return startChainAt({span.recording, recording.stampAt(timeline_.clockOf(span.fromMs)), span.fromMs});
}

std::optional<std::size_t> SetPlayhead::current() const {
    if (!chain_) return std::nullopt;
    return chain_->partAtRun(runMs_).recording;
}

std::int64_t SetPlayhead::setTimeOf(std::int64_t runMs) const { return chain_ ? chain_->setTimeOfRun(runMs) : 0; }

}  // namespace halvera::recording_set
