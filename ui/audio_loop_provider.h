// The body of the audio thread of each run, playing through the window's
// audio output. Until the audio loop is available to the window, runs play
// silently (null: the playback context's silent loop).
#pragma once

#include <memory>

#include "audio/audio_output.h"
#include "audio_loop_body.h"

namespace halvera::ui {

std::unique_ptr<playback::AudioLoopBody> makeAudioLoop(audio::AudioOutput& output);

}  // namespace halvera::ui
