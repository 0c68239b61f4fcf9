// What a set's player needs of playback: each recording of a set plays as a
// run of its own, started, seeked and watched through this, so that the
// loops never learn about files. The window implements it over its
// playback context; tests implement it without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvera::ui {

class SetRunControl {
public:
    virtual ~SetRunControl() = default;
    // Ends any run and starts one of the recording at `path`, showing its
    // picture at `stamp` (its first picture when `stamp` is its first stamp).
    virtual void startRun(const std::string& path, std::uint32_t stamp) = 0;
    // Moves the run on show to `stamp` of its recording.
    virtual void seekRun(std::uint32_t stamp) = 0;
    // Whether the run has ended by itself at its recording's end (not
    // stopped by the user, not failed).
    virtual bool runEnded() const = 0;
    // Whether a run is playing or paused.
    virtual bool runOnShow() const = 0;
    // The stamp of the picture on show in the run.
    virtual std::int64_t runPosition() const = 0;
    // Called before each look at the run, for work that waits on it.
    virtual void poll() {}
};

}  // namespace halvera::ui
