// The two functions of the voice-codec kit that the audio loop calls, and
// their answers (0, or a VOICE_E_ failure) as Outcomes. The player uses the
// kit itself; tests may put in a reset that fails.
#pragma once

#include <cstdint>

#include "platform/voice/voice_codec.h"
#include "playback/outcome.h"

namespace halvera::playback {

struct VoiceKit {
    decltype(&VOICE_DecReset) decReset = &VOICE_DecReset;
    decltype(&VOICE_DecodeFrame) decodeFrame = &VOICE_DecodeFrame;

    // Done, or Failed when the kit refuses the state or the codec.
    Outcome reset(VoiceDecoderState* state, std::int16_t codec) const {
        return decReset(state, codec) == VOICE_OK ? Outcome::Done : Outcome::Failed;
    }
    // Done with the samples in `pcm`, or Damaged when the kit refuses the frame.
    Outcome decode(VoiceDecoderState* state, const VoiceFrame* frame, std::int16_t* pcm, std::int16_t* samples) const {
        return decodeFrame(state, frame, pcm, samples) == VOICE_OK ? Outcome::Done : Outcome::Damaged;
    }
};

}  // namespace halvera::playback
