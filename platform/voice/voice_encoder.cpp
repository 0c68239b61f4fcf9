// VOICE_EncReset and VOICE_EncodeFrame: PCM into codec-35 frames. Each code
// is chosen by the IMA reference quantizer against the decoder's own
// reconstruction, and the step index carries from frame to frame.
#include "platform/voice/ima_adpcm_tables.h"
#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_frame_bytes.h"

using namespace halvera::voice;

namespace {

// The code whose difference best brackets `sample - predictor` at the
// current step: sign in bit 3, then step, step/2 and step/4 taken greedily.
unsigned quantize(const AdpcmChannel& channel, std::int32_t sample) {
    // The row is the step index times 16, so shifting it back gives the index into kStepSizes.
    std::int32_t step = kStepSizes[static_cast<std::size_t>(channel.row >> kRowShift)];
    std::int32_t difference = sample - channel.predictor;
    unsigned code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    // With step 7 and difference 10, bit 4 takes 7 and leaves 3, bit 2 takes the halved step 3 and
    // leaves 0, and bit 1 is not set. The code is 6, which codeDifference turns back into 10. A
    // difference too large for the step ends at magnitude 7, and the step index then grows for the
    // next sample.
    for (unsigned bit = 4; bit != 0; bit >>= 1, step >>= 1) {
        if (difference >= step) {
            code |= bit;
            difference -= step;
        }
    }
    return code;
}

unsigned encodeOne(AdpcmChannel& channel, std::int16_t sample) {
    const unsigned code = quantize(channel, sample);
    // Advancing the channel by the reconstructed value, not the real sample, keeps it equal to the
    // decoder's, so quantizing errors are corrected by later codes instead of adding up.
    applyCode(channel, code);
    return code;
}

}  // namespace

extern "C" uint32_t VOICE_EncReset(VoiceEncoderState* state, int16_t codec) {
    if (state == nullptr) return VOICE_E_NULL_STATE;
    state->codec = codec;
    state->predictor = 0;
    state->stepIndex = 0;
    return codec == VOICE_CODEC_IMA_ADPCM ? VOICE_OK : VOICE_E_CODEC;
}

extern "C" uint32_t VOICE_EncodeFrame(VoiceEncoderState* state, const int16_t* pcm, int16_t sampleCount,
                                      VoiceFrame* frame, int16_t* frameBytes) {
    if (state == nullptr) return VOICE_E_NULL_STATE;
    if (pcm == nullptr) return VOICE_E_NULL_INPUT;
    if (frame == nullptr || frameBytes == nullptr) return VOICE_E_NULL_OUTPUT;
    *frameBytes = 0;
    // After the first sample the codes must fill whole 16-bit words, four to a word: 321 passes,
    // 320 does not.
    if (sampleCount < 1 || sampleCount > VOICE_MAX_FRAME_SAMPLES || (sampleCount - 1) % 4 != 0)
        return VOICE_E_SAMPLE_COUNT;
    if (state->codec != VOICE_CODEC_IMA_ADPCM) return VOICE_E_CODEC;

    // For 321 samples this is 320 / 4 + 2 = 82 words, a frame of 168 bytes.
    const unsigned payloadWords = static_cast<unsigned>(sampleCount - 1) / 4 + kBlockHeaderWords;
    // The index comes from a record the caller holds; outside 0..88 it would select a row beyond
    // the tables.
    const int stepIndex = std::clamp<int>(state->stepIndex, 0, kMaxStepIndex);
    auto* bytes = reinterpret_cast<std::uint8_t*>(frame);
    writeLe16(bytes + kFlagsAt, VOICE_FRAME_FLAGS);
    writeLe16(bytes + kPayloadLengthAt, static_cast<std::uint16_t>(payloadWords));
    writeLe16(bytes + kFirstSampleAt, static_cast<std::uint16_t>(pcm[0]));
    bytes[kStepIndexAt] = static_cast<std::uint8_t>(stepIndex);
    bytes[kReservedAt] = 0;

    // The predictor starts at the exact first sample, as the decoder's will; the one in the state
    // is not read.
    AdpcmChannel channel{pcm[0], rowOf(stepIndex)};
    const int16_t* sample = pcm + 1;
    std::uint8_t* code = bytes + kCodesAt;
    std::uint8_t* const end = code + 2 * (payloadWords - kBlockHeaderWords);
    for (; code != end; ++code, sample += 2) {
        // Separate statements fix the order: the high code depends on the channel as the low code
        // left it.
        const unsigned low = encodeOne(channel, sample[0]);
        const unsigned high = encodeOne(channel, sample[1]);
        *code = static_cast<std::uint8_t>(low | (high << 4));
    }

    state->predictor = static_cast<std::int16_t>(channel.predictor);
    // The next frame's header takes its step index from here.
    state->stepIndex = stepIndexOf(channel.row);
    *frameBytes = static_cast<std::int16_t>(VOICE_FRAME_HEADER_BYTES + 2 * payloadWords);
    return VOICE_OK;
}
