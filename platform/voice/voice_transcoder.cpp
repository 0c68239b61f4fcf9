// VOICE_TransCodeReset and VOICE_TransCodeFrame. The kit has one codec, so
// no pair of codecs can be transcoded: both answer VOICE_E_CODEC once their
// pointers pass.
#include "platform/voice/voice_codec.h"

extern "C" uint32_t VOICE_TransCodeReset(VoiceTransCoderState* state, int16_t fromCodec, int16_t toCodec) {
    if (state == nullptr) return VOICE_E_NULL_STATE;
    state->fromCodec = fromCodec;
    state->toCodec = toCodec;
    return VOICE_E_CODEC;
}

extern "C" uint32_t VOICE_TransCodeFrame(VoiceTransCoderState* state, const VoiceFrame* input, VoiceFrame* output,
                                         int16_t* outputBytes) {
    if (state == nullptr) return VOICE_E_NULL_STATE;
    if (input == nullptr) return VOICE_E_NULL_INPUT;
    if (output == nullptr || outputBytes == nullptr) return VOICE_E_NULL_OUTPUT;
    *outputBytes = 0;
    return VOICE_E_CODEC;
}
