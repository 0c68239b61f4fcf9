// VOICE_EncodeFrame: the frames it writes, its checks, and how well the
// decoded frames follow the signal.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/voice/case_names.h"
#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {
namespace {

using halvera::voice::test::PrintTo;

// Encodes tones, noise and silence and checks the frames byte by byte, by decoding them again, and
// by the state the encoder leaves behind. Tests that call VOICE_EncodeFrame directly start from
// this fresh state; the others go through encode and decodeAll. The step index runs on in the
// encoder's state and is written into the next frame's header, from which the decoder starts.
// Refused calls are checked for their result and byte count, and the failure table also for an
// unchanged state and frame.
VoiceEncoderState resetEncoder() {
    VoiceEncoderState state{};
    EXPECT_EQ(VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM), VOICE_OK);
    return state;
}

TEST(VoiceEncodeFrame, Writes168ByteFrameFor321Samples) {
    const Samples pcm = tone(321, 440, 0.5);
    VoiceEncoderState state = resetEncoder();
    VoiceFrame frame;
    // The fill shows which bytes the encoder wrote: the 168 of this frame, while the rest of the
    // struct must keep 0xCD.
    std::memset(&frame, 0xCD, sizeof frame);
    std::int16_t bytes = 0;
    ASSERT_EQ(VOICE_EncodeFrame(&state, pcm.data(), 321, &frame, &bytes), VOICE_OK);
    ASSERT_EQ(bytes, 168);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&frame);
    EXPECT_EQ(raw[0], 0x00);  // flags 0x0100, little-endian
    EXPECT_EQ(raw[1], 0x01);
    EXPECT_EQ(raw[2], 82);    // payload length
    EXPECT_EQ(raw[3], 0);
    // The low byte comes first, and the cast brings the sign back: bytes 0x2E and 0xFB make
    // 0xFB2E, which is -1234.
    EXPECT_EQ(static_cast<std::int16_t>(raw[4] | raw[5] << 8), pcm[0]);
    EXPECT_EQ(raw[6], 0);     // step index of a fresh encoder
    EXPECT_EQ(raw[7], 0);     // reserved
    for (std::size_t i = 168; i < sizeof frame; ++i) ASSERT_EQ(raw[i], 0xCD) << "byte " << i << " written";
}

struct SizeCase {
    std::int16_t samples;
    std::uint32_t result;
    std::int16_t frameBytes;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.samples << " samples"; }

// A count is accepted when it is 1 plus a multiple of 4 and at most 481, and gives 8 + (samples -
// 1) / 2 bytes: 5 samples give 10, 481 give 248. 485 has the right form but is too long. A refused
// count sets the byte count to 0.
const SizeCase kSizeCases[] = {
    {1, VOICE_OK, 8},     {5, VOICE_OK, 10},   {321, VOICE_OK, 168}, {481, VOICE_OK, 248},
    {0, VOICE_E_SAMPLE_COUNT, 0},   {-3, VOICE_E_SAMPLE_COUNT, 0},  {2, VOICE_E_SAMPLE_COUNT, 0},
    {4, VOICE_E_SAMPLE_COUNT, 0},   {320, VOICE_E_SAMPLE_COUNT, 0}, {322, VOICE_E_SAMPLE_COUNT, 0},
    {485, VOICE_E_SAMPLE_COUNT, 0}, {32767, VOICE_E_SAMPLE_COUNT, 0},
};

class VoiceEncodeSize : public testing::TestWithParam<SizeCase> {};

TEST_P(VoiceEncodeSize, AcceptsOnlyWholeBlocksUpTo481Samples) {
    // Holds 481 samples although rows ask for 485 and 32767, so the encoder must refuse those
    // counts before it reads that far.
    const Samples pcm = noise(481, 0.3, 1);
    VoiceEncoderState state = resetEncoder();
    VoiceFrame frame{};
    // No row expects -1, so a 0 found after a refusal was written by the call.
    std::int16_t bytes = -1;
    EXPECT_EQ(VOICE_EncodeFrame(&state, pcm.data(), GetParam().samples, &frame, &bytes), GetParam().result);
    EXPECT_EQ(bytes, GetParam().frameBytes);
    if (GetParam().result != VOICE_OK) return;
    VoiceDecoderState decoder = resetDecoder();
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&frame);
    const Decoded decoded = decode(decoder, Bytes(raw, raw + bytes));
    EXPECT_EQ(decoded.result, VOICE_OK);
    EXPECT_EQ(decoded.sampleCount, GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceEncodeSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& tested) {
                             // GoogleTest names cannot hold a minus sign. The one negative row
                             // gets a fixed name; a second one would need its own, as names must
                             // differ.
                             const int samples = tested.param.samples;
                             return samples < 0 ? "SamplesNegative" : "Samples" + std::to_string(samples);
                         });

struct EncodeFailureCase {
    const char* name;
    bool nullState, nullPcm, nullFrame, nullBytes;
    std::int16_t codec;
    std::int16_t samples;
    std::uint32_t result;
    std::int16_t frameBytes;
};

constexpr std::int16_t kUntouched = -7;

// The order is state, samples, output pointers, sample count, codec. A pointer failure leaves the
// byte count at kUntouched, while the two later checks set it to 0.
const EncodeFailureCase kEncodeFailureCases[] = {
    {"NullState", true, false, false, false, 35, 321, VOICE_E_NULL_STATE, kUntouched},
    {"NullPcm", false, true, false, false, 35, 321, VOICE_E_NULL_INPUT, kUntouched},
    {"NullFrame", false, false, true, false, 35, 321, VOICE_E_NULL_OUTPUT, kUntouched},
    {"NullFrameBytes", false, false, false, true, 35, 321, VOICE_E_NULL_OUTPUT, kUntouched},
    {"StateBeforePcm", true, true, true, false, 35, 321, VOICE_E_NULL_STATE, kUntouched},
    {"PcmBeforeFrame", false, true, true, true, 35, 321, VOICE_E_NULL_INPUT, kUntouched},
    {"UnsupportedCodec", false, false, false, false, 34, 321, VOICE_E_CODEC, 0},
    {"SampleCountBeforeCodec", false, false, false, false, 34, 320, VOICE_E_SAMPLE_COUNT, 0},
};

class VoiceEncodeFailure : public testing::TestWithParam<EncodeFailureCase> {};

TEST_P(VoiceEncodeFailure, ChecksInOrderAndWritesNoFrame) {
    const EncodeFailureCase& c = GetParam();
    const Samples pcm = tone(481, 440, 0.5);
    VoiceEncoderState state = resetEncoder();
    state.codec = c.codec;
    // Not 0, so an encoder that cleared or moved the index before failing would be caught by the
    // comparison with the copy.
    state.stepIndex = 17;
    const VoiceEncoderState before = state;
    VoiceFrame frame;
    std::memset(&frame, 0xCD, sizeof frame);
    std::int16_t bytes = kUntouched;
    EXPECT_EQ(VOICE_EncodeFrame(c.nullState ? nullptr : &state, c.nullPcm ? nullptr : pcm.data(), c.samples,
                                c.nullFrame ? nullptr : &frame, c.nullBytes ? nullptr : &bytes),
              c.result);
    EXPECT_EQ(bytes, c.frameBytes);
    EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&frame);
    for (std::size_t i = 0; i < sizeof frame; ++i) ASSERT_EQ(raw[i], 0xCD) << "byte " << i << " written";
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceEncodeFailure, testing::ValuesIn(kEncodeFailureCases), CaseName());

TEST(VoiceEncodeFrame, StepIndexCarriesFromFrameToFrame) {
    const Samples pcm = tone(3 * 321, 440, 0.8);
    VoiceEncoderState state = resetEncoder();
    std::vector<std::uint8_t> headerIndexes;
    std::vector<std::int8_t> indexesAfter;
    // The frames start at samples 0, 321 and 642, and the same state goes into each call without a
    // reset.
    for (std::size_t at = 0; at < pcm.size(); at += 321) {
        VoiceFrame frame{};
        std::int16_t bytes = 0;
        ASSERT_EQ(VOICE_EncodeFrame(&state, pcm.data() + at, 321, &frame, &bytes), VOICE_OK);
        headerIndexes.push_back(frame.stepIndex);
        indexesAfter.push_back(state.stepIndex);
    }
    EXPECT_EQ(headerIndexes[0], 0);
    EXPECT_GT(indexesAfter[0], 30);  // a loud tone needs large steps
    // The header holds the index as an unsigned byte and the state as a signed one; indexes lie in
    // 0 to 88, so the cast keeps the value.
    EXPECT_EQ(headerIndexes[1], static_cast<std::uint8_t>(indexesAfter[0]));
    EXPECT_EQ(headerIndexes[2], static_cast<std::uint8_t>(indexesAfter[1]));
}

TEST(VoiceEncodeFrame, StateHoldsTheDecodersLastSample) {
    const Samples pcm = noise(481, 0.5, 3);
    VoiceEncoderState state = resetEncoder();
    VoiceFrame frame{};
    std::int16_t bytes = 0;
    ASSERT_EQ(VOICE_EncodeFrame(&state, pcm.data(), 481, &frame, &bytes), VOICE_OK);
    VoiceDecoderState decoder = resetDecoder();
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&frame);
    const Decoded decoded = decode(decoder, Bytes(raw, raw + bytes));
    ASSERT_EQ(decoded.samples.size(), 481u);
    // Compared with the decoded sample, not with the last input sample: the encoder has to predict
    // from the value the decoder will hold, or the two would drift apart.
    EXPECT_EQ(state.predictor, decoded.samples.back());
    EXPECT_EQ(state.stepIndex, decoder.stepIndex);
}

TEST(VoiceEncodeFrame, SilenceStaysSilent) {
    const Samples silence(5 * 321, 0);
    const std::vector<Bytes> frames = encode(silence, 321);
    // Exact equality is possible because code 0 at step index 0 adds 7 / 8 = 0 and lowers an index
    // that is already at its floor.
    EXPECT_EQ(decodeAll(frames), silence);
    for (const Bytes& frame : frames)
        for (std::size_t i = 8; i < frame.size(); ++i) ASSERT_EQ(frame[i], 0) << "code byte " << i;
}

struct QualityCase {
    const char* name;
    Samples signal;
    std::int16_t samplesPerFrame;
    double minimumSnrDb;
};

// Each length is cut to whole frames, so nothing is left over: 8000 % 321 = 296 leaves 7704
// samples, or 24 frames. The short frame of 41 samples is valid as 1 + 4 * 10. The last value is a
// lower bound in dB, not the expected ratio.
const QualityCase kQualityCases[] = {
    {"Tone440Half", tone(8000 - 8000 % 321, 440, 0.5), 321, 24.0},
    {"Tone1000Quiet", tone(8000 - 8000 % 321, 1000, 0.05), 321, 17.0},
    {"Tone2500Loud", tone(8000 - 8000 % 481, 2500, 0.9), 481, 15.0},
    {"Tone440Short", tone(8000 - 8000 % 41, 440, 0.5), 41, 24.0},
};

class VoiceEncodeQuality : public testing::TestWithParam<QualityCase> {};

TEST_P(VoiceEncodeQuality, DecodedSignalFollowsTheOriginal) {
    const QualityCase& c = GetParam();
    const Samples decoded = decodeAll(encode(c.signal, c.samplesPerFrame));
    const double snr = snrDb(c.signal, decoded);
    // Goes into GoogleTest's XML or JSON report, so the measured ratio is kept for passing cases
    // too.
    RecordProperty("snr_db", std::to_string(snr));
    EXPECT_GT(snr, c.minimumSnrDb);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceEncodeQuality, testing::ValuesIn(kQualityCases), CaseName());

}  // namespace
}  // namespace halvera::voice::test
