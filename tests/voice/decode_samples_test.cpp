// The samples VOICE_DecodeFrame writes: the header sample, independence of
// frames, the reserved byte, and clamping of the predictor and step index.
#include <gtest/gtest.h>

#include <array>

#include "tests/voice/case_names.h"
#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {
namespace {

using halvera::voice::test::PrintTo;

// Decodes hand-built frames and compares the samples with values worked out from the IMA ADPCM
// step rules, or with another decoding of the same codes. Each test takes a state from
// resetDecoder, builds frames with makeFrame and passes both to decode; some then read the
// predictor and step index left in the state. Because a frame carries its own first sample and
// step index, one state can serve several frames in a row. These mixed codes have both signs and
// both small and large sizes, so the step index moves up and down.
const std::vector<std::uint8_t> kMixedCodes = {0x3C, 0x81, 0xF7, 0x5A, 0x06, 0xE2, 0x49, 0xBD};

TEST(VoiceDecodeSamples, EightByteFrameGivesItsFirstSample) {
    // Length 2 leaves no room for codes, so the header sample is the whole output, at both ends of
    // the 16-bit range too.
    for (const std::int16_t first : {std::int16_t{0}, std::int16_t{-32768}, std::int16_t{32767}, std::int16_t{-1234}}) {
        VoiceDecoderState state = resetDecoder();
        const Decoded decoded = decode(state, makeFrame({VOICE_FRAME_FLAGS, 2, first, 40, 0}));
        ASSERT_EQ(decoded.result, VOICE_OK);
        EXPECT_EQ(decoded.samples, Samples{first});
        EXPECT_EQ(state.predictor, first);
        EXPECT_EQ(state.stepIndex, 40);
    }
}

TEST(VoiceDecodeSamples, ReservedByteIsIgnored) {
    VoiceDecoderState state = resetDecoder();
    const Samples expected = decode(state, makeFrame({VOICE_FRAME_FLAGS, 82, 100, 30, 0}, kMixedCodes)).samples;
    ASSERT_EQ(expected.size(), 321u);
    // The state is reused without a reset; each frame's header replaces the running values left by
    // the one before.
    for (const std::uint8_t reserved : std::to_array<std::uint8_t>({0x01, 0x7F, 0x80, 0xFF}))
        EXPECT_EQ(decode(state, makeFrame({VOICE_FRAME_FLAGS, 82, 100, 30, reserved}, kMixedCodes)).samples, expected)
            << "reserved " << int(reserved);
}

TEST(VoiceDecodeSamples, EachFrameStartsFromItsOwnHeader) {
    const Bytes frame = makeFrame({VOICE_FRAME_FLAGS, 122, -300, 12, 0}, kMixedCodes);
    // Code 7 throughout drives the predictor to 32767 and the step index from 80 to 88, far from
    // where the first frame starts, so values carried over would change the samples decoded next.
    const Bytes other = makeFrame({VOICE_FRAME_FLAGS, 82, 20000, 80, 0}, std::vector<std::uint8_t>{0x77});
    VoiceDecoderState state = resetDecoder();
    const Samples first = decode(state, frame).samples;
    const Samples again = decode(state, frame).samples;
    decode(state, other);
    const Samples afterOther = decode(state, frame).samples;
    VoiceDecoderState fresh = resetDecoder();
    ASSERT_EQ(first.size(), 481u);
    EXPECT_EQ(again, first);
    EXPECT_EQ(afterOther, first);
    EXPECT_EQ(decode(fresh, frame).samples, first);
}

TEST(VoiceDecodeSamples, StateKeepsTheLastPredictorAndStepIndex) {
    // Code 4 adds step + step / 8 and raises the step index by 2.
    VoiceDecoderState state = resetDecoder();
    // Length 3 leaves one word for codes, which is two bytes or four codes, so five samples come
    // out with the first. 0x44 puts code 4 in both halves of each byte.
    const Decoded decoded = decode(state, makeFrame({VOICE_FRAME_FLAGS, 3, 0, 10, 0}, std::vector<std::uint8_t>{0x44}));
    ASSERT_EQ(decoded.result, VOICE_OK);
    // steps 19, 23, 28, 34 at indexes 10, 12, 14, 16: differences 21, 25, 31, 38.
    EXPECT_EQ(decoded.samples, (Samples{0, 21, 46, 77, 115}));
    EXPECT_EQ(state.predictor, 115);
    EXPECT_EQ(state.stepIndex, 18);
}

struct ClampCase {
    const char* name;
    std::int16_t firstSample;
    std::uint8_t stepIndex;
    std::uint8_t codeByte;  // repeated over the whole frame
    Samples head;           // the first samples
    Samples cycle;          // every later sample, repeating
    std::int8_t finalStepIndex;
};

// At step index 88 (step 32767) code 7 adds 61436 and code 15 takes it away;
// at step index 80 (step 15289) code 7 adds 28666; at step index 0 (step 7)
// codes 1 and 9 add and take 1 and lower the index, which stays 0.
const ClampCase kClampCases[] = {
    {"PredictorUpAtMaximumStep", 32000, 88, 0x77, {32000}, {32767}, 88},
    {"PredictorDownAtMaximumStep", -32000, 88, 0xFF, {-32000}, {-32768}, 88},
    {"IndexStaysAt88", 0, 88, 0xF7, {0}, {32767, -28669}, 88},
    {"IndexRisesTo88AndStays", 0, 80, 0x77, {0, 28666}, {32767}, 88},
    {"IndexStaysAt0", 5, 0, 0x91, {5}, {6, 5}, 0},
};

class VoiceDecodeClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(VoiceDecodeClamp, KeepsPredictorAndStepIndexInRange) {
    const ClampCase& c = GetParam();
    VoiceDecoderState state = resetDecoder();
    const Decoded decoded =
        decode(state, makeFrame({VOICE_FRAME_FLAGS, 82, c.firstSample, c.stepIndex, 0}, std::vector{c.codeByte}));
    ASSERT_EQ(decoded.result, VOICE_OK);
    ASSERT_EQ(decoded.samples.size(), 321u);
    for (std::size_t i = 0; i < decoded.samples.size(); ++i) {
        // Past the head the cycle repeats: in IndexStaysAt88 sample 1 is clamped to 32767, sample
        // 2 is 32767 - 61436 = -28669, and sample 3 is at the clamp again. The low half of a code
        // byte is decoded first, which is why 0xF7 goes up before it goes down.
        const std::int16_t expected =
            i < c.head.size() ? c.head[i] : c.cycle[(i - c.head.size()) % c.cycle.size()];
        ASSERT_EQ(decoded.samples[i], expected) << "sample " << i;
    }
    EXPECT_EQ(state.stepIndex, c.finalStepIndex);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceDecodeClamp, testing::ValuesIn(kClampCases), CaseName());

TEST(VoiceDecodeSamples, StepIndexAbove88IsTakenAs88) {
    VoiceDecoderState state = resetDecoder();
    const Samples at88 = decode(state, makeFrame({VOICE_FRAME_FLAGS, 82, 0, 88, 0}, kMixedCodes)).samples;
    // As signed bytes 128, 200 and 255 would be -128, -56 and -1, so these values catch a decoder
    // that takes the index for negative and clamps it to 0 instead of 88.
    for (const std::uint8_t index : std::to_array<std::uint8_t>({89, 127, 128, 200, 255})) {
        const Decoded decoded = decode(state, makeFrame({VOICE_FRAME_FLAGS, 82, 0, index, 0}, kMixedCodes));
        EXPECT_EQ(decoded.result, VOICE_OK);
        EXPECT_EQ(decoded.samples, at88) << "step index " << int(index);
        EXPECT_GE(state.stepIndex, 0);
        EXPECT_LE(state.stepIndex, 88);
    }
}

}  // namespace
}  // namespace halvera::voice::test
