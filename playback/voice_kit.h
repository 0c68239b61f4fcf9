// The two functions of the voice-codec kit that the audio loop calls. The
// player uses the kit itself; tests may put in a reset that fails.
#pragma once

#include "platform/voice/voice_codec.h"

namespace halvera::playback {

struct VoiceKit {
    decltype(&VOICE_DecReset) decReset = &VOICE_DecReset;
    decltype(&VOICE_DecodeFrame) decodeFrame = &VOICE_DecodeFrame;
};

}  // namespace halvera::playback
