// The body of the video thread: opens the run's recordings, prepares the run,
// then decodes, keeps and presents every frame at its recorded spacing
// divided by the rate, obeying seeks, pause and single steps, and finally
// releases everything and marks the run Stopped.
#pragma once

#include "playback/run_recordings.h"

namespace halvera::playback {

class PlaybackContext;

void videoLoop(PlaybackContext& context, const RunRecordings& recordings);

}  // namespace halvera::playback
