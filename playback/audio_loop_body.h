// The body of the audio thread that `play` starts beside the video loop.
// The audio loop plugs in here; without one the audio thread ends at once
// and the recording plays silently.
#pragma once

#include "playback/run_recordings.h"

namespace halvera::playback {

class PlaybackContext;

class AudioLoopBody {
public:
    virtual ~AudioLoopBody() = default;

    // Runs on the audio thread for one run and returns when the audio side of
    // the run ends. It reads the context's audio run flag and state, takes
    // the seeks posted to it, takes no lock, and waits through
    // context.clock() and context.waker() so that stop cuts its waits short.
    virtual void run(PlaybackContext& context, const RunRecordings& recordings) = 0;
};

class SilentAudioLoop final : public AudioLoopBody {
public:
    void run(PlaybackContext&, const RunRecordings&) override {}
};

}  // namespace halvera::playback
