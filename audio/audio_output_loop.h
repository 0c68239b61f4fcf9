// The audio loop of a playback run, playing through an audio output.
#pragma once

#include <memory>

#include "audio/audio_output.h"
#include "audio_loop_body.h"

namespace halvera::audio {

// The output must outlive the loop.
std::unique_ptr<playback::AudioLoopBody> makeAudioOutputLoop(AudioOutput& output);

}  // namespace halvera::audio
