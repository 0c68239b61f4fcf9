// Result codes of VOICE_DecReset and VOICE_DecodeFrame, the order of the
// checks, and what a failure leaves untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/voice/case_names.h"
#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {
namespace {

using halvera::voice::test::PrintTo;

enum Null : unsigned { kNone = 0, kState = 1, kFrame = 2, kPcm = 4, kCount = 8 };

struct DecodeCase {
    const char* name;
    unsigned nulls;
    FrameHeader header;
    std::int16_t codec;        // the number the state holds
    std::size_t bufferBytes;   // 0: the frame's own size
    std::uint32_t result;
    std::int16_t sampleCount;  // kUntouched when the pointer tests fail
};

constexpr std::int16_t kUntouched = -7;
constexpr std::int16_t kIma = VOICE_CODEC_IMA_ADPCM;

FrameHeader header(std::uint16_t flags, std::uint16_t length) { return {flags, length, 1234, 20, 0}; }

const DecodeCase kDecodeCases[] = {
    {"Decodes168ByteFrame", kNone, header(0x0100, 82), kIma, 0, VOICE_OK, 321},
    {"Decodes8ByteFrame", kNone, header(0x0100, 2), kIma, 0, VOICE_OK, 1},
    {"Decodes248ByteFrame", kNone, header(0x0100, 122), kIma, 0, VOICE_OK, 481},
    {"LengthOneGivesNoSamples", kNone, header(0x0100, 1), kIma, 0, VOICE_OK, 0},
    {"NullState", kState, header(0x0100, 82), kIma, 0, VOICE_E_NULL_STATE, kUntouched},
    {"NullFrame", kFrame, header(0x0100, 82), kIma, 0, VOICE_E_NULL_INPUT, kUntouched},
    {"NullPcm", kPcm, header(0x0100, 82), kIma, 0, VOICE_E_NULL_OUTPUT, kUntouched},
    {"NullSampleCount", kCount, header(0x0100, 82), kIma, 0, VOICE_E_NULL_OUTPUT, kUntouched},
    {"FlagsZero", kNone, header(0x0000, 82), kIma, 0, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsBit9", kNone, header(0x0200, 82), kIma, 0, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsBits8And9", kNone, header(0x0300, 82), kIma, 0, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsOtherBitsIgnored", kNone, header(0x01FF, 82), kIma, 0, VOICE_OK, 321},
    {"FlagsBit10Ignored", kNone, header(0x0500, 82), kIma, 0, VOICE_OK, 321},
    {"FlagsHighBitsIgnored", kNone, header(0xFD00, 82), kIma, 0, VOICE_OK, 321},
    {"LengthZero", kNone, header(0x0100, 0), kIma, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"Length123", kNone, header(0x0100, 123), kIma, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"LengthFFFF", kNone, header(0x0100, 0xFFFF), kIma, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"UnsupportedCodec", kNone, header(0x0100, 82), 34, 0, VOICE_E_CODEC, 0},
    {"StateBeforeFrame", kState | kFrame | kPcm, header(0x0100, 82), kIma, 0, VOICE_E_NULL_STATE, kUntouched},
    {"FrameBeforePcm", kFrame | kPcm | kCount, header(0x0100, 82), kIma, 0, VOICE_E_NULL_INPUT, kUntouched},
    {"PointersBeforeFlags", kPcm, header(0x0000, 0), 34, 8, VOICE_E_NULL_OUTPUT, kUntouched},
    {"FlagsBeforeLength", kNone, header(0x0300, 0), kIma, 8, VOICE_E_FRAME_FLAGS, 0},
    {"FlagsBeforeCodec", kNone, header(0x0000, 82), 34, 0, VOICE_E_FRAME_FLAGS, 0},
    {"LengthBeforeCodec", kNone, header(0x0100, 123), 34, 8, VOICE_E_PAYLOAD_LENGTH, 0},
    {"CodecBeforeShortLength", kNone, header(0x0100, 1), 34, 0, VOICE_E_CODEC, 0},
};

class VoiceDecodeResult : public testing::TestWithParam<DecodeCase> {};

TEST_P(VoiceDecodeResult, GivesResultCountAndLeavesFailuresUntouched) {
    const DecodeCase& c = GetParam();
    const Bytes frame = makeFrame(c.header, std::vector<std::uint8_t>{0x3C, 0x81, 0xF7}, c.bufferBytes);

    VoiceDecoderState state{};
    ASSERT_EQ(VOICE_DecReset(&state, kIma), VOICE_OK);
    state.codec = c.codec;
    state.predictor = -555;
    state.stepIndex = 33;
    const VoiceDecoderState before = state;

    std::vector<std::int16_t> pcm(VOICE_MAX_FRAME_SAMPLES + 1, std::int16_t{0x5A5A});
    std::int16_t count = kUntouched;
    const std::uint32_t result =
        VOICE_DecodeFrame((c.nulls & kState) ? nullptr : &state,
                          (c.nulls & kFrame) ? nullptr : reinterpret_cast<const VoiceFrame*>(frame.data()),
                          (c.nulls & kPcm) ? nullptr : pcm.data(), (c.nulls & kCount) ? nullptr : &count);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(count, c.sampleCount);
    const std::size_t written = c.result == VOICE_OK ? static_cast<std::size_t>(c.sampleCount) : 0;
    for (std::size_t i = written; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0x5A5A) << "sample " << i << " written";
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
