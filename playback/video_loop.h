// The body of the video thread: opens the recording, prepares the run,
// then decodes, keeps and presents every frame at its recorded spacing
// divided by the rate, obeying seeks, pause and single steps, and finally
// releases everything and marks the run Stopped.
#pragma once

#include <string>

namespace halvera::playback {

class PlaybackContext;

void videoLoop(PlaybackContext& context, const std::string& recordingPath);

}  // namespace halvera::playback
