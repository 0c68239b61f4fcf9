// Decoding agrees sample for sample with sox's IMA ADPCM WAVE decoder, an
// independent implementation of the reference step, on encoded signals and
// on blocks of random codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "tests/voice/case_names.h"
#include "tests/voice/ima_wave_file.h"
#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {
namespace {

using halvera::voice::test::PrintTo;

// Frames of random first samples, step indexes 0..88 and codes: these drive
// the predictor into both clamps and the step index over its whole range.
std::vector<Bytes> randomFrames(std::uint16_t payloadWords, std::size_t count, std::uint32_t seed) {
    // A fixed seed makes mt19937 give the same frames in each run, so a difference found once can
    // be found again.
    std::mt19937 random(seed);
    std::vector<Bytes> frames;
    for (std::size_t n = 0; n < count; ++n) {
        // Two payload words hold the first sample and the step index, and the rest hold two code
        // bytes each: 82 words give 160 bytes.
        std::vector<std::uint8_t> codes(2u * (payloadWords - 2));
        for (auto& code : codes) code = static_cast<std::uint8_t>(random());
        // Braces evaluate from left to right, so the first sample is drawn before the step index
        // and the sequence stays fixed.
        const FrameHeader header{VOICE_FRAME_FLAGS, payloadWords, static_cast<std::int16_t>(random()),
                                 static_cast<std::uint8_t>(random() % 89), 0};
        frames.push_back(makeFrame(header, codes));
    }
    return frames;
}

// The samples that fill such a frame: four codes a word, plus the first sample from the header, so
// 82 words give 321 and 122 words give 481.
std::int16_t samplesFor(std::uint16_t payloadWords) { return static_cast<std::int16_t>(4 * (payloadWords - 2) + 1); }

struct ReferenceCase {
    const char* name;
    // A function, so that the signal is made and encoded inside its own test and not while the
    // table is initialised, where an exception would end the program.
    std::function<std::vector<Bytes>()> frames;
};

const ReferenceCase kReferenceCases[] = {
    {"Tone440In168ByteFrames", [] { return encode(tone(8000, 440, 0.5), samplesFor(82)); }},
    {"Tone3000In248ByteFrames", [] { return encode(tone(8000, 3000, 0.95), samplesFor(122)); }},
    {"LoudNoiseIn168ByteFrames", [] { return encode(noise(8000, 1.0, 7), samplesFor(82)); }},
    {"QuietNoiseIn24ByteFrames", [] { return encode(noise(4000, 0.02, 8), samplesFor(10)); }},
    {"RandomCodesIn168ByteFrames", [] { return randomFrames(82, 300, 9); }},
    {"RandomCodesIn248ByteFrames", [] { return randomFrames(122, 200, 10); }},
    {"RandomCodesIn12ByteFrames", [] { return randomFrames(4, 500, 11); }},
};

class VoiceSoxReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(VoiceSoxReference, DecodesLikeSox) {
    const std::vector<Bytes> frames = GetParam().frames();
    const auto wave = temporaryPath(std::string(GetParam().name) + ".wav");
    const auto raw = temporaryPath(std::string(GetParam().name) + ".raw");
    writeFile(wave, imaWaveFile(frames));
    // The raw output has no header, and its samples are 16-bit, signed and little-endian, which is
    // the form samplesOf reads.
    const std::string command = std::string(HALVERA_SOX) + " -V1 " + wave.string() + " -t raw -e signed -b 16 -L " +
                                raw.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Samples reference = samplesOf(readFile(raw));
    std::filesystem::remove(wave);
    std::filesystem::remove(raw);

    const Samples decoded = decodeAll(frames);
    ASSERT_EQ(decoded.size(), reference.size());
    // Stops at the first difference, since an ADPCM error carries on into the samples after it.
    for (std::size_t i = 0; i < decoded.size(); ++i) ASSERT_EQ(decoded[i], reference[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceSoxReference, testing::ValuesIn(kReferenceCases), CaseName());

}  // namespace
}  // namespace halvera::voice::test
