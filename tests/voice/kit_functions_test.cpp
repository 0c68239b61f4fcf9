// The kit's version text, the samples of a frame of a given size, and its
// transcoder, which supports no pair of codecs.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "platform/voice/voice_codec.h"
#include "tests/voice/case_names.h"

namespace {

using halvera::voice::test::PrintTo;

// Checks the voice library's smaller functions: the version text, the sample count for a frame
// size, and the transcoder's two calls. The transcoder refuses both codec pairs tried here, so its
// tests look at the order of the pointer checks and at what a refusal leaves in the state, the
// output frame and the byte count.
TEST(VoiceKit, VersionText) { EXPECT_EQ(std::string_view(VOICE_GetVersion()), "VOICE_VERSION=VOICELIB_V1.0.0.0"); }

TEST(VoiceKit, SamplesPerFrameFollowTheFrameSize) {
    struct Case {
        std::uint32_t bytes, samples;
    };
    // Fewer than 8 bytes give no sample. Past those, whole 16-bit words count: 169 bytes leave
    // 161, which hold 80 words, so the answer is 321 as for 168.
    for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{7, 0}, Case{8, 1}, Case{10, 5}, Case{168, 321},
                          Case{169, 321}, Case{VOICE_MAX_FRAME_BYTES, VOICE_MAX_FRAME_SAMPLES}})
        EXPECT_EQ(VOICE_SamplesPerFrame(c.bytes), c.samples) << c.bytes << " bytes";
}

struct TransCodeResetCase {
    const char* name;
    bool nullState;
    std::int16_t from, to;
    std::uint32_t result;
};

const TransCodeResetCase kTransCodeResetCases[] = {
    {"NullState", true, 35, 35, VOICE_E_NULL_STATE},
    {"SameCodec", false, 35, 35, VOICE_E_CODEC},
    {"OtherCodec", false, 35, 7, VOICE_E_CODEC},
};

class VoiceTransCodeReset : public testing::TestWithParam<TransCodeResetCase> {};

TEST_P(VoiceTransCodeReset, AnswersUnsupported) {
    VoiceTransCoderState state{};
    EXPECT_EQ(VOICE_TransCodeReset(GetParam().nullState ? nullptr : &state, GetParam().from, GetParam().to),
              GetParam().result);
    if (GetParam().nullState) return;
    // The pair is stored although the call has refused it.
    EXPECT_EQ(state.fromCodec, GetParam().from);
    EXPECT_EQ(state.toCodec, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceTransCodeReset, testing::ValuesIn(kTransCodeResetCases), halvera::voice::test::CaseName());

struct TransCodeFrameCase {
    const char* name;
    bool nullState, nullInput, nullOutput, nullBytes;
    std::uint32_t result;
    std::int16_t outputBytes;
};

// Rows with two null pointers show which one is checked first. A count still at -7 was not
// written; the codec refusal comes after the pointer checks and sets it to 0.
const TransCodeFrameCase kTransCodeFrameCases[] = {
    {"NullState", true, true, false, false, VOICE_E_NULL_STATE, -7},
    {"NullInput", false, true, true, false, VOICE_E_NULL_INPUT, -7},
    {"NullOutput", false, false, true, false, VOICE_E_NULL_OUTPUT, -7},
    {"NullOutputBytes", false, false, false, true, VOICE_E_NULL_OUTPUT, -7},
    {"Unsupported", false, false, false, false, VOICE_E_CODEC, 0},
};

class VoiceTransCodeFrame : public testing::TestWithParam<TransCodeFrameCase> {};

TEST_P(VoiceTransCodeFrame, ChecksPointersThenAnswersUnsupported) {
    const TransCodeFrameCase& c = GetParam();
    VoiceTransCoderState state{};
    // The answer is not looked at, since this pair is refused; the call is here to put the codec
    // numbers into the state.
    VOICE_TransCodeReset(&state, 35, 35);
    VoiceFrame input{};
    // Valid flags and a valid length, so that the refusal cannot come from a bad header.
    input.flags = VOICE_FRAME_FLAGS;
    input.payloadLength = 82;
    VoiceFrame output;
    std::memset(&output, 0xCD, sizeof output);
    std::int16_t bytes = -7;
    EXPECT_EQ(VOICE_TransCodeFrame(c.nullState ? nullptr : &state, c.nullInput ? nullptr : &input,
                                   c.nullOutput ? nullptr : &output, c.nullBytes ? nullptr : &bytes),
              c.result);
    EXPECT_EQ(bytes, c.outputBytes);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&output);
    for (std::size_t i = 0; i < sizeof output; ++i) ASSERT_EQ(raw[i], 0xCD);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceTransCodeFrame, testing::ValuesIn(kTransCodeFrameCases), halvera::voice::test::CaseName());

}  // namespace
