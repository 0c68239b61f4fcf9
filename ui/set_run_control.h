// What a set's player needs of playback: a chain of the set's recordings
// plays as one run, started, seeked and watched through this, so that the
// loops never learn about sets. The window implements it over its playback
// context; tests implement it without one.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/run_recordings.h"

namespace halvera::ui {

class SetRunControl {
public:
    virtual ~SetRunControl() = default;
    // Ends any run and starts one of `chain`, showing its picture at run
    // time `runMs` (its first picture at 0).
    virtual void startChain(std::vector<playback::ChainLink> chain, std::int64_t runMs) = 0;
    // Moves the run on show to run time `runMs`.
    virtual void seekRun(std::int64_t runMs) = 0;
    // Whether the run has ended by itself at its chain's end (not stopped
    // by the user, not failed).
    virtual bool runEnded() const = 0;
    // Whether a run is playing or paused.
    virtual bool runOnShow() const = 0;
    // The run time of the picture on show.
    virtual std::int64_t runPosition() const = 0;
    // Called before each look at the run, for work that waits on it.
    virtual void poll() {}
};

}  // namespace halvera::ui
