#include "ui/context_set_runs.h"

#include <algorithm>

#include "playback/chain_source.h"
#include "recording_set/set_run_chain.h"

namespace halvera::ui {

using playback::PlayState;

static_assert(recording_set::kLongestRunChainMs <= playback::kLongestChainMs,
              "a set's chain must fit the run time that playback gives a chain");

void ContextSetRuns::startChain(std::vector<playback::ChainLink> chain, std::int64_t runMs) {
    context_.stop();
    context_.setRecordingChain(std::move(chain));
    pendingSeek_ = runMs > 0 ? std::optional<std::int64_t>(runMs) : std::nullopt;
    started_ = true;
    context_.play();
}

void ContextSetRuns::seekRun(std::int64_t runMs) {
    // The newest place asked for wins over one waiting for the run's start.
    pendingSeek_.reset();
    if (context_.timeLineComing()) {
        pendingSeek_ = runMs;
        return;
    }
    context_.requestSeek(static_cast<std::int32_t>(std::clamp<std::int64_t>(runMs, 0, INT32_MAX)));
}

void ContextSetRuns::poll() {
    if (!pendingSeek_ || context_.timeLineComing() || !runOnShow()) return;
    const std::int64_t runMs = *pendingSeek_;
    pendingSeek_.reset();
    seekRun(runMs);
}

bool ContextSetRuns::runEnded() const {
    // A run ends by itself (or gives up on its recording) with its thread
    // still held; the user's Stop joins it.
    return started_ && context_.hasVideoThread() && !context_.timeLineComing() &&
           context_.state() == PlayState::Stopped;
}

bool ContextSetRuns::runOnShow() const {
    const PlayState state = context_.state();
    return context_.hasVideoThread() && (state == PlayState::Playing || state == PlayState::Paused ||
                                         state == PlayState::Step);
}

std::int64_t ContextSetRuns::runPosition() const { return context_.facts().positionMs; }

}  // namespace halvera::ui
