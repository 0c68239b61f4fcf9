// The records of voice_codec.h keep the stored layout on every compiler.
#include <cstddef>

#include "platform/voice/voice_codec.h"
#include "platform/voice/voice_frame_bytes.h"

using namespace halvera::voice;

// The codec functions cast a VoiceFrame to bytes and use the k...At offsets, so padding or a moved
// field would make the struct disagree with what they read and write.
static_assert(sizeof(VoiceFrame) == VOICE_MAX_FRAME_BYTES);
static_assert(offsetof(VoiceFrame, flags) == kFlagsAt);
static_assert(offsetof(VoiceFrame, payloadLength) == kPayloadLengthAt);
static_assert(offsetof(VoiceFrame, firstSample) == kFirstSampleAt);
static_assert(offsetof(VoiceFrame, stepIndex) == kStepIndexAt);
static_assert(offsetof(VoiceFrame, reserved) == kReservedAt);
static_assert(offsetof(VoiceFrame, codes) == kCodesAt);

// Callers provide these records, so their size is part of the interface.
static_assert(sizeof(VoiceDecoderState) == 16);
static_assert(offsetof(VoiceDecoderState, codec) == 0);
static_assert(offsetof(VoiceDecoderState, predictor) == 2);
static_assert(offsetof(VoiceDecoderState, stepIndex) == 4);
static_assert(sizeof(VoiceEncoderState) == 16);
static_assert(sizeof(VoiceTransCoderState) == 16);

// Ties the decoder's sample count to the public limit: 4 x (82 - 2) + 1 = 321.
static_assert(samplesOfPayload(2) == 1 && samplesOfPayload(82) == 321 && samplesOfPayload(122) == VOICE_MAX_FRAME_SAMPLES);
