// The answers of the container, the H.264 decoder and the voice kit, as the
// engine sees them once turned into Outcomes where it calls them: a frame
// read tells the end from a frame passed over, and a refusal is not an end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "container/custommp4_file.h"
#include "playback/audio_loop_limits.h"
#include "playback/recording_reads.h"
#include "playback/voice_kit.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/voice_recordings.h"

namespace halvera::playback::test {
namespace {

struct ReadCase {
    const char* name;
    std::uint32_t bufferBytes;  // every pattern frame is longer than 1 byte
    Outcome eachFrame;
};

// Every frame read gives `eachFrame`, then every further read End.
std::vector<Outcome> videoReads(const std::string& path, std::uint32_t bufferBytes, int reads) {
    custommp4::OwnedFile file = custommp4::openForReading(path);
    std::vector<std::uint8_t> buffer(bufferBytes);
    std::vector<Outcome> outcomes;
    for (int i = 0; i < reads; ++i) outcomes.push_back(readVideoFrame(file.get(), buffer).outcome);
    return outcomes;
}

TEST(BoundaryOutcomes, AVideoFrameReadTellsTheEndFromAFramePassedOver) {
    const ReadCase cases[] = {
        {"frames that fit", 1 << 20, Outcome::Done},
        {"frames longer than the buffer", 1, Outcome::Damaged},
    };
    for (const ReadCase& c : cases) {
        const std::vector<Outcome> outcomes = videoReads(patternRecording(), c.bufferBytes, kPatternFrames + 3);
        std::vector<Outcome> expected(kPatternFrames, c.eachFrame);
        expected.insert(expected.end(), 3, Outcome::End);
        EXPECT_EQ(outcomes, expected) << c.name;
    }
}

TEST(BoundaryOutcomes, AnAudioFrameReadEndsInEnd) {
    custommp4::OwnedFile file = custommp4::openForReading(recordingWithNumberedVoice());
    std::vector<std::uint8_t> buffer(kAudioFrameBufferSize);
    for (std::int32_t k = 0; k < kNumberedVoiceFrames; ++k)
        ASSERT_EQ(readAudioFrame(file.get(), buffer).outcome, Outcome::Done) << k;
    EXPECT_EQ(readAudioFrame(file.get(), buffer).outcome, Outcome::End);
    EXPECT_EQ(readAudioFrame(nullptr, buffer).outcome, Outcome::End) << "no handle: nothing to read";
}

TEST(BoundaryOutcomes, TheVoiceKitsRefusalsAreAFailedResetAndADamagedFrame) {
    const VoiceKit kit;
    VoiceDecoderState state{};
    EXPECT_EQ(kit.reset(&state, kVoiceCodecImaAdpcm), Outcome::Done);
    EXPECT_EQ(kit.reset(&state, 0), Outcome::Failed) << "a codec the kit does not know";
    std::int16_t pcm[kPcmBufferSamples] = {};
    std::int16_t samples = 0;
    EXPECT_EQ(kit.decode(&state, nullptr, pcm, &samples), Outcome::Damaged) << "no frame";
}

}  // namespace
}  // namespace halvera::playback::test
