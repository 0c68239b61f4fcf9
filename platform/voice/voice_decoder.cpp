// VOICE_DecReset and VOICE_DecodeFrame: codec 35, one IMA ADPCM block per frame.
#include <algorithm>

#include "platform/voice/ima_adpcm_tables.h"
#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_frame_bytes.h"

using namespace halvera::voice;

extern "C" uint32_t VOICE_DecReset(VoiceDecoderState* state, int16_t codec) {
    if (state == nullptr) return VOICE_E_NULL_STATE;
    state->codec = codec;
    state->predictor = 0;
    state->stepIndex = 0;
    return codec == VOICE_CODEC_IMA_ADPCM ? VOICE_OK : VOICE_E_CODEC;
}

extern "C" uint32_t VOICE_DecodeFrame(VoiceDecoderState* state, const VoiceFrame* frame, int16_t* pcm,
                                      int16_t* sampleCount) {
    if (state == nullptr) return VOICE_E_NULL_STATE;
    if (frame == nullptr) return VOICE_E_NULL_INPUT;
    if (pcm == nullptr || sampleCount == nullptr) return VOICE_E_NULL_OUTPUT;
    *sampleCount = 0;

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame);
    // Bits other than 8 and 9 are masked away, so 0xFD00 passes while 0x0000 and 0x0300 fail.
    if ((readLe16(bytes + kFlagsAt) & VOICE_FRAME_FLAGS_MASK) != VOICE_FRAME_FLAGS) return VOICE_E_FRAME_FLAGS;
    const unsigned payloadWords = readLe16(bytes + kPayloadLengthAt);
    if (payloadWords == 0 || payloadWords > VOICE_MAX_PAYLOAD_WORDS) return VOICE_E_PAYLOAD_LENGTH;
    if (state->codec != VOICE_CODEC_IMA_ADPCM) return VOICE_E_CODEC;
    // This must stay ahead of the unsigned subtraction below, where a length of 1 would wrap to a
    // huge code count.
    if (payloadWords < kBlockHeaderWords) return VOICE_OK;  // no room for a block header: no samples

    // The signed cast turns the bytes FF FF into -1 rather than 65535. Predictor and row both come
    // from the frame, so nothing from an earlier frame affects the samples.
    AdpcmChannel channel{static_cast<std::int16_t>(readLe16(bytes + kFirstSampleAt)),
                         rowOf(std::min<int>(bytes[kStepIndexAt], kMaxStepIndex))};
    pcm[0] = static_cast<std::int16_t>(channel.predictor);
    std::int16_t* out = pcm + 1;
    const std::uint8_t* code = bytes + kCodesAt;
    // Each word after the block header is two code bytes, or four samples: length 82 gives 160
    // bytes and 320 samples after the first.
    const std::uint8_t* const end = code + 2 * (payloadWords - kBlockHeaderWords);
    for (; code != end; ++code, out += 2) {
        // The low nibble goes first because each code moves the predictor and row that the next
        // one starts from.
        out[0] = applyCode(channel, *code & 0x0Fu);
        out[1] = applyCode(channel, static_cast<unsigned>(*code >> 4));
    }

    state->predictor = static_cast<std::int16_t>(channel.predictor);
    state->stepIndex = stepIndexOf(channel.row);
    *sampleCount = static_cast<std::int16_t>(samplesOfPayload(payloadWords));
    return VOICE_OK;
}
