// halvera-recmaker --pcm: the recording's audio frames decode back to the tone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "container/custommp4.h"
#include "tests/voice/case_names.h"
#include "tests/voice/voice_test_support.h"

namespace halvera::voice::test {
namespace {

using halvera::voice::test::PrintTo;

struct PcmCase {
    const char* name;
    std::uint32_t frameSize;
    std::size_t toneSamples;
};

// The second case fills its frames exactly, as 12025 samples are 25 frames of 481. The others end
// in a partly filled frame, 16000 samples in 50 frames of 321 and 4000 in 122 frames of 33, so
// they also cover the padding.
const PcmCase kPcmCases[] = {
    {"Frames168Bytes", 168, 16000},
    {"Frames248Bytes", 248, 12025},
    {"Frames24Bytes", 24, 4000},
};

struct StoredAudio {
    std::vector<Bytes> frames;
    std::vector<std::uint32_t> timeStamps;
};

StoredAudio readAudio(const std::filesystem::path& recording) {
    StoredAudio audio;
    CustomMp4File* file = custommp4_open(recording.c_str(), 0, 0);
    if (file == nullptr) return audio;
    std::uint8_t buffer[172 + 256];
    std::uint32_t timeStamp = 0, delta = 0;
    for (;;) {
        const std::uint32_t bytes = custommp4_read_audio_frame(file, buffer, sizeof buffer, &timeStamp, &delta);
        // The first length of 0 ends the reading, whatever its cause, so frames lost that way show
        // up in the test as a wrong frame count.
        if (bytes == 0) break;
        audio.frames.emplace_back(buffer, buffer + bytes);
        audio.timeStamps.push_back(timeStamp);
    }
    custommp4_close(file);
    return audio;
}

class VoiceRecmakerPcm : public testing::TestWithParam<PcmCase> {};

TEST_P(VoiceRecmakerPcm, AudioFramesDecodeBackToTheTone) {
    const PcmCase& c = GetParam();
    const Samples pcm = tone(c.toneSamples, 440, 0.5);
    const auto pcmPath = temporaryPath(std::string(c.name) + ".pcm");
    const auto recording = temporaryPath(std::string(c.name) + ".ifv");
    writeFile(pcmPath, pcmBytes(pcm));
    const std::string command = std::string(HALVERA_RECMAKER) + " -o " + recording.string() + " --pcm " +
                                pcmPath.string() + " --audio-frame-size " + std::to_string(c.frameSize);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const StoredAudio audio = readAudio(recording);
    // The files go before the next assertions, because a failed ASSERT leaves the test at once.
    std::filesystem::remove(pcmPath);
    std::filesystem::remove(recording);

    // Without the 4 header bytes the frame is a row of 16-bit words. Two of them hold the first
    // sample and the step index, the others four codes each, and the first sample adds one: 168
    // bytes give 4 * (82 - 2) + 1 = 321 samples.
    const auto perFrame = static_cast<std::size_t>(4 * ((c.frameSize - 4) / 2 - 2) + 1);
    const std::size_t frameCount = (pcm.size() + perFrame - 1) / perFrame;
    ASSERT_EQ(audio.frames.size(), frameCount);
    for (std::size_t j = 0; j < frameCount; ++j) {
        ASSERT_EQ(audio.frames[j].size(), c.frameSize) << "frame " << j;
        // Eight samples make a millisecond. Multiplying before dividing keeps the lost fractions
        // from adding up: frame 8 of 321 samples starts at 2568 / 8 = 321, where 8 times the
        // rounded 40 would give 320.
        EXPECT_EQ(audio.timeStamps[j], j * perFrame / 8) << "frame " << j;
    }

    Samples decoded = decodeAll(audio.frames);
    ASSERT_EQ(decoded.size(), frameCount * perFrame);
    // ADPCM follows the drop from the tone to silence in steps, so the padding is held to a bound
    // and not to exactly 0.
    for (std::size_t i = pcm.size(); i < decoded.size(); ++i) EXPECT_LT(std::abs(decoded[i]), 2000) << "padding " << i;
    decoded.resize(pcm.size());
    EXPECT_GT(snrDb(pcm, decoded), 25.0);

    Samples padded = pcm;
    // encode leaves out an unfilled last frame, so the zeros are added here to get as many frames
    // as the tool wrote.
    padded.resize(frameCount * perFrame, 0);
    Samples inProcess = decodeAll(encode(padded, static_cast<std::int16_t>(perFrame)));
    inProcess.resize(pcm.size());
    EXPECT_EQ(decoded, inProcess);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceRecmakerPcm, testing::ValuesIn(kPcmCases), CaseName());

TEST(VoiceRecmakerPcmOptions, RefusesPcmTogetherWithVoiceFrames) {
    const auto pcmPath = temporaryPath("both.pcm");
    const auto recording = temporaryPath("both.ifv");
    writeFile(pcmPath, pcmBytes(tone(321, 440, 0.5)));
    const std::string command = std::string(HALVERA_RECMAKER) + " -o " + recording.string() + " --pcm " +
                                pcmPath.string() + " --voice-frames " + pcmPath.string() + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(recording));
    std::filesystem::remove(pcmPath);
}

}  // namespace
}  // namespace halvera::voice::test
