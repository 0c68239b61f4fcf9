// Result codes of VOICE_DecReset and VOICE_DecodeFrame, the order of the
// checks, and what a failure leaves untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/voice/case_names.h"
#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {
namespace {

using halvera::voice::test::PrintTo;

// Runs the voice decoder and both reset functions over tables of inputs and checks the result code
// together with what is left in memory. The enum's bits choose which pointers a decode case passes
// as null; they combine, so one row can break several rules and show which is checked first.
// State, samples and count hold marker values before each decode call, so an unwanted write shows
// up as a change. The rows fix the order state, frame, output pointers, flags, length, codec. The
// reset tests run decoder and encoder over one shared table.
enum Null : unsigned { None = 0, State = 1, Frame = 2, Pcm = 4, Count = 8 };

struct DecodeCase {
    const char* name;
    unsigned nulls;
    FrameHeader header;
    std::int16_t codec;        // the number the state holds
    std::size_t bufferBytes;   // 0: the frame's own size
    std::uint32_t result;
    std::int16_t sampleCount;  // kUntouched when the pointer tests fail
};

// Differs from the 0 that a failure after the pointer tests stores in the count, so the two kinds
// of failure can be told apart.
constexpr std::int16_t kUntouched = -7;
constexpr std::int16_t kIma = VOICE_CODEC_IMA_ADPCM;

// The fixed values are the first sample 1234, the step index 20 and a zero reserved byte.
FrameHeader header(std::uint16_t flags, std::uint16_t length) { return {flags, length, 1234, 20, 0}; }

// The length counts 16-bit words, two of them taken by first sample, step index and reserved byte:
// 82 leaves 80 words of four codes each, so 80 * 4 + 1 = 321 samples. 122 is accepted and 123
// refused. Of the flags, bit 8 must be set and bit 9 clear: 0x01FF and 0xFD00 pass, 0x0300 does
// not. Rows with a refused length set the buffer to 8 bytes instead of deriving it from the
// length.
const DecodeCase kDecodeCases[] = {
    {"Decodes168ByteFrame", None, header(0x0100, 82), kIma, 0, VOICE_OK, 321},
    {"Decodes8ByteFrame", None, header(0x0100, 2), kIma, 0, VOICE_OK, 1},
    {"Decodes248ByteFrame", None, header(0x0100, 122), kIma, 0, VOICE_OK, 481},
    {"LengthOneGivesNoSamples", None, header(0x0100, 1), kIma, 0, VOICE_OK, 0},
    {"NullState", State, header(0x0100, 82), kIma, 0, VOICE_E_NULL_STATE, kUntouched},
    {"NullFrame", Frame, header(0x0100, 82), kIma, 0, VOICE_E_NULL_INPUT, kUntouched},
    {"NullPcm", Pcm, header(0x0100, 82), kIma, 0, VOICE_E_NULL_OUTPUT, kUntouched},
    {"NullSampleCount", Count, header(0x0100, 82), kIma, 0, VOICE_E_NULL_OUTPUT, kUntouched},
    {"FlagsZero", None, header(0x0000, 82), kIma, 0, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsBit9", None, header(0x0200, 82), kIma, 0, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsBits8And9", None, header(0x0300, 82), kIma, 0, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsOtherBitsIgnored", None, header(0x01FF, 82), kIma, 0, VOICE_OK, 321},
    {"FlagsBit10Ignored", None, header(0x0500, 82), kIma, 0, VOICE_OK, 321},
    {"FlagsHighBitsIgnored", None, header(0xFD00, 82), kIma, 0, VOICE_OK, 321},
    {"LengthZero", None, header(0x0100, 0), kIma, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"Length123", None, header(0x0100, 123), kIma, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"LengthFFFF", None, header(0x0100, 0xFFFF), kIma, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"UnsupportedCodec", None, header(0x0100, 82), 34, 0, VOICE_E_CODEC, 0},
    {"StateBeforeFrame", State | Frame | Pcm, header(0x0100, 82), kIma, 0, VOICE_E_NULL_STATE, kUntouched},
    {"FrameBeforePcm", Frame | Pcm | Count, header(0x0100, 82), kIma, 0, VOICE_E_NULL_INPUT, kUntouched},
    {"PointersBeforeFlags", Pcm, header(0x0000, 0), 34, 8, VOICE_E_NULL_OUTPUT, kUntouched},
    {"FlagsBeforeLength", None, header(0x0300, 0), kIma, 8, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsBeforeCodec", None, header(0x0000, 82), 34, 0, VOICE_E_FRAME_FLAGS, 0},
    {"LengthBeforeCodec", None, header(0x0100, 123), 34, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"CodecBeforeShortLength", None, header(0x0100, 1), 34, 0, VOICE_E_CODEC, 0},
};

class VoiceDecodeResult : public testing::TestWithParam<DecodeCase> {};

TEST_P(VoiceDecodeResult, GivesResultCountAndLeavesFailuresUntouched) {
    const DecodeCase& c = GetParam();
    const Bytes frame = makeFrame(c.header, std::vector<std::uint8_t>{0x3C, 0x81, 0xF7}, c.bufferBytes);

    VoiceDecoderState state{};
    ASSERT_EQ(VOICE_DecReset(&state, kIma), VOICE_OK);
    // Set after the reset, because VOICE_DecReset itself refuses 34 and the decode call has to
    // meet that number in the state.
    state.codec = c.codec;
    // Predictor and step index differ from 0 and from the header's 1234 and 20, so a failing call
    // that cleared or loaded them would be noticed.
    state.predictor = -555;
    state.stepIndex = 33;
    const VoiceDecoderState before = state;

    // One sample longer than the largest frame, so that a write just past the end is caught too.
    std::vector<std::int16_t> pcm(VOICE_MAX_FRAME_SAMPLES + 1, std::int16_t{0x5A5A});
    std::int16_t count = kUntouched;
    const std::uint32_t result =
        VOICE_DecodeFrame((c.nulls & State) ? nullptr : &state,
                          (c.nulls & Frame) ? nullptr : reinterpret_cast<const VoiceFrame*>(frame.data()),
                          (c.nulls & Pcm) ? nullptr : pcm.data(), (c.nulls & Count) ? nullptr : &count);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(count, c.sampleCount);
    const std::size_t written = c.result == VOICE_OK ? static_cast<std::size_t>(c.sampleCount) : 0;
    for (std::size_t i = written; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0x5A5A) << "sample " << i << " written";
    // Also applies to LengthOneGivesNoSamples, which succeeds yet must leave the state as it was.
    if (written == 0) EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0) << "state changed";
    else EXPECT_EQ(pcm[0], c.header.firstSample);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceDecodeResult, testing::ValuesIn(kDecodeCases), CaseName());

struct ResetCase {
    const char* name;
    std::int16_t codec;
    std::uint32_t result;
};

const ResetCase kResetCases[] = {
    {"ImaAdpcm", 35, VOICE_OK},
    {"Zero", 0, VOICE_E_CODEC},
    {"Below", 34, VOICE_E_CODEC},
    {"Above", 36, VOICE_E_CODEC},
    {"Negative", -1, VOICE_E_CODEC},
};

class VoiceReset : public testing::TestWithParam<ResetCase> {};

// The codec number is stored and the running values are zeroed even when the answer is
// VOICE_E_CODEC. Because of the 0xAB fill, a zero found afterwards must have been written by the
// call.
TEST_P(VoiceReset, DecoderStoresCodecZeroesRunningValuesAndLeavesTheRest) {
    VoiceDecoderState state;
    std::memset(&state, 0xAB, sizeof state);
    EXPECT_EQ(VOICE_DecReset(&state, GetParam().codec), GetParam().result);
    EXPECT_EQ(state.codec, GetParam().codec);
    EXPECT_EQ(state.predictor, 0);
    EXPECT_EQ(state.stepIndex, 0);
    for (const std::uint8_t byte : state.unused) EXPECT_EQ(byte, 0xAB);
}

TEST_P(VoiceReset, EncoderStoresCodecAndZeroesRunningValues) {
    VoiceEncoderState state;
    std::memset(&state, 0xAB, sizeof state);
    EXPECT_EQ(VOICE_EncReset(&state, GetParam().codec), GetParam().result);
    EXPECT_EQ(state.codec, GetParam().codec);
    EXPECT_EQ(state.predictor, 0);
    EXPECT_EQ(state.stepIndex, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceReset, testing::ValuesIn(kResetCases), CaseName());

TEST(VoiceResetNull, NullStateIsRefused) {
    EXPECT_EQ(VOICE_DecReset(nullptr, VOICE_CODEC_IMA_ADPCM), VOICE_E_NULL_STATE);
    EXPECT_EQ(VOICE_EncReset(nullptr, VOICE_CODEC_IMA_ADPCM), VOICE_E_NULL_STATE);
}

}  // namespace
}  // namespace halvera::voice::test
