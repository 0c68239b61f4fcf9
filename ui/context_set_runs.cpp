#include "ui/context_set_runs.h"

#include "container/custommp4_outline.h"

namespace halvera::ui {

using playback::PlayState;

void ContextSetRuns::startRun(const std::string& path, std::uint32_t stamp) {
    context_.stop();
    context_.setRecordingPath(path);
    const std::optional<custommp4::RecordingOutline> outline = custommp4::readRecordingOutline(path);
    startTime_ = outline ? outline->startTime : 0;
    const bool fromStart = outline && outline->firstVideoStamp && stamp <= *outline->firstVideoStamp;
    pendingSeek_ = fromStart ? std::nullopt : std::optional<std::uint32_t>(stamp);
    started_ = true;
    context_.play();
}

void ContextSetRuns::seekRun(std::uint32_t stamp) {
    // The newest place asked for wins over one waiting for the run's start.
    pendingSeek_.reset();
    if (context_.timeLineComing()) {
        pendingSeek_ = stamp;
        return;
    }
    // The run's time line begins at its recording's first segment.
    context_.requestSeek(static_cast<std::int32_t>(stamp > startTime_ ? stamp - startTime_ : 0));
}

void ContextSetRuns::poll() {
    if (!pendingSeek_ || context_.timeLineComing() || !runOnShow()) return;
    const std::uint32_t stamp = *pendingSeek_;
    pendingSeek_.reset();
    seekRun(stamp);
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

std::int64_t ContextSetRuns::runPosition() const { return std::int64_t{context_.facts().positionMs} + startTime_; }

}  // namespace halvera::ui
