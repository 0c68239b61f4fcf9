// The body of the audio thread of each run, playing through the window's
// audio output.
#pragma once

#include <memory>

#include "audio/audio_output.h"
#include "audio_loop_body.h"

namespace halvera::ui {

std::unique_ptr<playback::AudioLoopBody> makeAudioLoop(audio::AudioOutput& output);

}  // namespace halvera::ui
