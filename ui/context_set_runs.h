// The set player's runs over the window's playback context: a chain is the
// context's run of its recordings, started after the run before is
// stopped, and moved to a run time with a seek once its time line has
// begun.
#pragma once

#include <optional>

#include "playback/playback_context.h"
#include "ui/set_run_control.h"

namespace halvera::ui {

class ContextSetRuns : public SetRunControl {
public:
    explicit ContextSetRuns(playback::PlaybackContext& context) : context_(context) {}

    void startChain(std::vector<playback::ChainLink> chain, std::int64_t runMs) override;
    void seekRun(std::int64_t runMs) override;
    bool runEnded() const override;
    bool runOnShow() const override;
    std::int64_t runPosition() const override;
    void poll() override;

private:
    playback::PlaybackContext& context_;
    // The run time a run just started is to show, posted once its time line has begun.
    std::optional<std::int64_t> pendingSeek_;
    // Whether the set has started a run yet: before, the context's run is none of its own.
    bool started_ = false;
};

}  // namespace halvera::ui
