// The input is one stored voice frame. It is decoded from a buffer of
// exactly its own size (when it holds the whole frame that its header
// describes), from the audio loop's zero-filled input area, and with a
// decoder state taken from the input.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/voice/voice_codec.h"

namespace {

constexpr std::size_t kLoopInputArea = 336;   // the audio loop's decoder input area
constexpr std::size_t kLoopFrameBytes = 168;  // bytes of a stored frame the loop decodes

void checkDecode(VoiceDecoderState& state, const VoiceFrame* frame) {
    std::array<std::int16_t, VOICE_MAX_FRAME_SAMPLES> pcm{};
    std::int16_t samples = -1;
    const std::uint32_t result = VOICE_DecodeFrame(&state, frame, pcm.data(), &samples);
    if (result != VOICE_OK && samples != 0) std::abort();
    if (samples < 0 || samples > VOICE_MAX_FRAME_SAMPLES) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VoiceDecoderState state{};
    if (VOICE_DecReset(&state, VOICE_CODEC_IMA_ADPCM) != VOICE_OK) std::abort();

    if (size >= VOICE_FRAME_HEADER_BYTES) {
        std::uint16_t words = 0;
        std::memcpy(&words, data + 2, sizeof words);
        const std::size_t described = VOICE_FRAME_HEADER_BYTES + 2u * std::min<std::size_t>(words, VOICE_MAX_PAYLOAD_WORDS);
        if (size >= described) {
            // A heap copy of exactly the input: any read past it is caught.
            auto exact = std::make_unique<std::uint8_t[]>(size);
            std::memcpy(exact.get(), data, size);
            checkDecode(state, reinterpret_cast<const VoiceFrame*>(exact.get()));
        }
    }

    alignas(VoiceFrame) std::array<std::uint8_t, kLoopInputArea> area{};
    std::memcpy(area.data(), data, std::min(size, kLoopFrameBytes));
    checkDecode(state, reinterpret_cast<const VoiceFrame*>(area.data()));

    // Whatever a state holds, a decode stays within its buffers.
    VoiceDecoderState anyState{};
    std::memcpy(&anyState, data, std::min(size, sizeof anyState));
    checkDecode(anyState, reinterpret_cast<const VoiceFrame*>(area.data()));
    return 0;
}
