/*
 * Forwards to the audio module and hands the caller ownership of the loop.
 */
#include "audio_loop_provider.h"

#include "audio/audio_output_loop.h"

namespace halvera::ui {

std::unique_ptr<playback::AudioLoopBody> makeAudioLoop(audio::AudioOutput& output) {
    return audio::makeAudioOutputLoop(output);
}

}  // namespace halvera::ui
