#include "audio_loop_provider.h"

namespace halvera::ui {

std::unique_ptr<playback::AudioLoopBody> makeAudioLoop(audio::AudioOutput&) { return nullptr; }

}  // namespace halvera::ui
