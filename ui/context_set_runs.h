// The set player's runs over the window's playback context: a run is the
// context's run of one recording, started after the one before is stopped,
// and moved to a stamp with a seek once its time line has begun.
#pragma once

#include <optional>

#include "playback/playback_context.h"
#include "ui/set_run_control.h"

namespace halvera::ui {

class ContextSetRuns : public SetRunControl {
public:
    explicit ContextSetRuns(playback::PlaybackContext& context) : context_(context) {}

    void startRun(const std::string& path, std::uint32_t stamp) override;
    void seekRun(std::uint32_t stamp) override;
    bool runEnded() const override;
    bool runOnShow() const override;
    std::int64_t runPosition() const override;
    void poll() override;

private:
    playback::PlaybackContext& context_;
    // The stamp a run just started is to show, posted once its time line has begun.
    std::optional<std::uint32_t> pendingSeek_;
    // Whether the set has started a run yet: before, the context's run is none of its own.
    bool started_ = false;
    // Where the run's recording's time line begins: positions and seeks
    // count from it, stamps from 0.
    std::uint32_t startTime_ = 0;
};

}  // namespace halvera::ui
