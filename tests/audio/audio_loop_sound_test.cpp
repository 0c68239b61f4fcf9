// Runs with SDL's disk audio driver: what the renderer plays lands in a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "decoded_voice.h"
#include "sound_run_fixture.h"

namespace halvera::audio::testing {
namespace {

using namespace std::chrono_literals;

const std::string kToneRecording = HALVERA_TONE_RECORDING;
const std::string kSilentRecording = HALVERA_SILENT_RECORDING;

std::string diskAudioFile() { return HALVERA_SOUND_RUN_DISK_FILE; }

std::vector<std::int16_t> readDiskAudio() {
    std::ifstream file(diskAudioFile(), std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(raw.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

class DiskSoundRunTest : public SoundRunTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", HALVERA_SOUND_RUN_DISK_FILE, 1);  // read when the device opens
        std::error_code ignored;
        std::filesystem::remove(diskAudioFile(), ignored);
    }
};

TEST_F(DiskSoundRunTest, TheToneComesOutAsTheDecodedFramesInOrderWithNothingLostOrRepeated) {
    const std::vector<PcmFrame> frames = decodedVoiceFrames(kToneRecording);
    ASSERT_GT(frames.size(), 50u);
    play(kToneRecording);
    ASSERT_TRUE(lastPictureShown());
    std::this_thread::sleep_for(1500ms);  // the last frames reach the device
    EXPECT_FALSE(audioLoop.ended) << "the loop waits for more frames until stop";
    context.stop();
    ASSERT_TRUE(audioLoop.ended);

    const std::vector<std::int16_t> played = readDiskAudio();
    EXPECT_EQ(framesPlayedInOrder(played, frames), static_cast<int>(frames.size()))
        << played.size() << " samples played";
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(DiskSoundRunTest, RateTwoSilencesTheRestOfTheRunAndRateOneDoesNotBringItBack) {
    const std::vector<PcmFrame> frames = decodedVoiceFrames(kToneRecording);
    play(kToneRecording);
    ASSERT_TRUE(eventually([&] { return context.positionMs.load() >= 800; }));
    context.setRate(2.0);
    ASSERT_TRUE(eventually([&] { return audioLoop.ended.load(); })) << "the audio loop ends by itself";
    EXPECT_TRUE(context.hasAudioThread());
    context.setRate(1.0);
    ASSERT_TRUE(lastPictureShown());
    std::this_thread::sleep_for(300ms);
    context.stop();

    // Stopping the output drops what was queued, so the last frame may stand cut short.
    const int playedFrames = framesPlayedInOrder(readDiskAudio(), frames, true);
    EXPECT_GE(playedFrames, 10) << "sound before the rate changed";
    EXPECT_LT(playedFrames, static_cast<int>(frames.size()) - 20) << "no sound after it";
    EXPECT_EQ(presenter.shownPositions().back(), 2960) << "the video played on to its end";
}

TEST_F(DiskSoundRunTest, ARecordingWithoutAudioPlaysNoSoundAndShowsNoMessage) {
    play(kSilentRecording);
    ASSERT_TRUE(eventually([&] { return audioLoop.ended.load(); })) << "the audio loop ends at once";
    ASSERT_TRUE(lastPictureShown());
    context.stop();
    const std::vector<std::int16_t> played = readDiskAudio();
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(presenter.shownPositions().size(), 75u);
}

}  // namespace
}  // namespace halvera::audio::testing
