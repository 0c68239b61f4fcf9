// Runs with SDL's disk audio driver: what the renderer plays lands in a file.
// The numbered recordings let the file tell which frame is heard when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "tests/audio/disk_sound.h"
#include "tests/audio/sound_run_fixture.h"
#include "tests/playback/voice_recordings.h"

namespace halvera::audio::testing {
namespace {

using namespace std::chrono_literals;

const std::string kSilentRecording = HALVERA_SILENT_RECORDING;
constexpr std::int32_t kLastFrame = playback::test::kNumberedVoiceFrames - 1;

std::string diskAudioFile() { return HALVERA_SOUND_RUN_DISK_FILE; }

std::vector<HeardFrame> heardNow() {
    return heardFrames(readDiskAudio(diskAudioFile()), playback::test::kNumberedFirstSample);
}

// The stamp of the sound at the end of a heard frame: sound that follows
// the picture plays 40 ms of stamps in 320 samples.
double endStampMs(const std::vector<std::uint32_t>& stamps, const HeardFrame& frame) {
    return stamps[static_cast<std::size_t>(frame.frame)] + static_cast<double>(frame.length) / 8.0;
}

// The last sound heard after a pause or seek, past the picture shown when
// the command came: the picture may have been one frame on, the sound a
// frame or two ahead of it on a loaded machine (and under sanitizers), and
// the device has 50 ms to fall silent. Sound left queued used to go on for
// seconds. (That the device holds its queue the moment it is paused, and
// drops it on a flush, the renderer's own tests show exactly.)
constexpr double kPromptSilenceMs = 40 + 80 + 50 + 80;

// A loaded test machine (and the sanitizers) may wake the audio thread too
// late to refill the device's short queue: the device runs dry, and the
// sound may then jump ahead to catch up. The benchmark counts such
// underruns; here a frame lost without one, repeated or played backwards fails.
constexpr bool kUnderrunsAllowed = true;

class DiskSoundRunTest : public SoundRunTest {
protected:
    void SetUp() override {
        setenv("SDL_DISKAUDIOFILE", HALVERA_SOUND_RUN_DISK_FILE, 1);  // read when the device opens
        std::error_code ignored;
        std::filesystem::remove(diskAudioFile(), ignored);
    }
    // Waits until the last numbered frame has reached the device file.
    bool lastFrameHeard() {
        return eventually([] {
            const std::vector<HeardFrame> heard = heardNow();
            return !heard.empty() && heard.back().frame == kLastFrame;
        });
    }
    const std::string numbered = playback::test::recordingWithNumberedVoice();
    const std::vector<std::uint32_t> stamps = playback::test::audioTimeStamps(numbered);
};

TEST_F(DiskSoundRunTest, TheFramesComeOutInOrderWithNoGapNothingLostOrRepeated) {
    play(numbered);
    ASSERT_TRUE(lastPictureShown(kNumberedLastPictureMs));
    ASSERT_TRUE(lastFrameHeard());
    EXPECT_FALSE(audioLoop.ended) << "the loop waits for more frames until stop";
    context.stop();
    ASSERT_TRUE(audioLoop.ended);

    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<HeardFrame> heard = heardFrames(played, playback::test::kNumberedFirstSample);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, heard, kUnderrunsAllowed)) << describeHeard(played, heard);
    // The sound starts at the picture on show, up to a frame behind it: the
    // frames that would be heard too late for the picture when the first
    // sound was written (the device's own delay counted) are left out, and
    // no more. (The audio thread may start late on a loaded machine; the
    // picture does not wait for it.)
    const std::int32_t pictureAtStart = sink.pictureAtFirstSoundMs();
    ASSERT_GE(pictureAtStart, 0);
    const double heardFromMs = pictureAtStart + sink.unheardAtFirstSound() / 8.0;  // 8 samples a millisecond
    constexpr double kFrameMs = 40;  // the numbered frames' stamps step by this
    EXPECT_LE(heard.front().frame, heardFromMs / kFrameMs + 1)
        << "only frames too late for the picture on show may be left out (picture at " << pictureAtStart
        << " ms, sound heard " << heardFromMs - pictureAtStart << " ms after writing)";
    EXPECT_EQ(heard.back().frame, kLastFrame);
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(DiskSoundRunTest, RateTwoSilencesTheSoundAndRateOneBringsItBackAtThePicture) {
    play(numbered);
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs >= 800; }));
    context.setRate(2.0);
    ASSERT_TRUE(eventually([&] { return audioLoop.ended.load(); })) << "the audio loop ends by itself";
    EXPECT_TRUE(context.hasAudioThread());
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs >= 1600; }));
    const std::int32_t returnedAt = context.facts().positionMs;
    context.setRate(1.0);
    ASSERT_TRUE(lastPictureShown(kNumberedLastPictureMs));
    ASSERT_TRUE(lastFrameHeard()) << "the sound plays to the end once the rate is 1 again";
    context.stop();

    // The device is opened anew at the return (the disk driver starts its
    // file over): what it holds is the sound after the return.
    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<HeardFrame> heard = heardFrames(played, playback::test::kNumberedFirstSample);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, heard, kUnderrunsAllowed)) << describeHeard(played, heard);
    // It starts at the picture's place, never at an older one; and no later
    // than the picture can have moved on while the sound started over (the
    // loop waits at most a second for the picture).
    const double resumedAtMs = stamps[static_cast<std::size_t>(heard.front().frame)];
    EXPECT_GE(resumedAtMs, returnedAt - 40.0) << describeHeard(played, heard);
    EXPECT_LE(resumedAtMs, returnedAt + 1000.0) << describeHeard(played, heard);
    EXPECT_EQ(presenter.shownPositions().back(), kNumberedLastPictureMs) << "the video played on to its end";
}

TEST_F(DiskSoundRunTest, PauseSilencesTheDeviceAtOnceAndResumeGoesOnWhereItStopped) {
    play(numbered);
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs >= 1200; }));
    const std::int32_t pausedAt = context.facts().positionMs;
    context.togglePause();
    // The device writes silence while paused: wait until a good stretch of it is in the file.
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
        return !heardFrames(played, playback::test::kNumberedFirstSample).empty() && played.size() > 4000 &&
               std::all_of(played.end() - 4000, played.end(), [](std::int16_t s) { return s == 0; });
    })) << "the device falls silent";
    EXPECT_EQ(context.state(), playback::PlayState::Paused);
    context.togglePause();
    ASSERT_TRUE(lastPictureShown(kNumberedLastPictureMs));
    ASSERT_TRUE(lastFrameHeard());
    context.stop();

    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<HeardFrame> heard = heardFrames(played, playback::test::kNumberedFirstSample);
    ASSERT_GE(heard.size(), 2u);
    // The pause: the longest silence between the first frame heard and the last.
    std::size_t gapStart = 0;
    std::size_t gapLength = 0;
    for (std::size_t at = heard.front().start; at < heard.back().start;) {
        std::size_t end = at;
        while (end < played.size() && played[end] == 0) ++end;
        if (end - at > gapLength) {
            gapStart = at;
            gapLength = end - at;
        }
        at = end + 1;
    }
    ASSERT_GT(gapLength, 3'000u) << "the silence while paused";
    std::size_t pause = 0;  // the first frame starting after the silence
    while (pause < heard.size() && heard[pause].start < gapStart) ++pause;
    ASSERT_GT(pause, 0u);
    ASSERT_LT(pause, heard.size());
    const HeardFrame& cut = heard[pause - 1];  // heard last before the pause, perhaps in part
    const double silentFromMs = stamps[static_cast<std::size_t>(cut.frame)] +
                                static_cast<double>(std::min(gapStart - cut.start, cut.length)) / 8.0;
    std::cout << "sound heard until " << silentFromMs - pausedAt << " ms after the picture at Pause\n";
    EXPECT_LE(silentFromMs, pausedAt + kPromptSilenceMs) << "sound heard after Pause: picture stood at " << pausedAt;
    // After the pause the sound goes on from where it stood, or a few frames
    // on if it had to catch up with the picture; never from an older place.
    const std::int32_t resumedAt = heard[pause].frame;
    EXPECT_GE(resumedAt, cut.frame) << describeHeard(played, heard);
    EXPECT_LE(resumedAt, cut.frame + 5) << describeHeard(played, heard);
    const std::vector<HeardFrame> before(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(pause));
    const std::vector<HeardFrame> after(heard.begin() + static_cast<std::ptrdiff_t>(pause), heard.end());
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, before, kUnderrunsAllowed)) << describeHeard(played, before);
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, after, kUnderrunsAllowed)) << describeHeard(played, after);
    EXPECT_EQ(heard.back().frame, kLastFrame);
}

TEST_F(DiskSoundRunTest, ASeekDropsTheOldPlacesSoundAndTheFirstSoundAfterItIsFromTheNewPlace) {
    play(numbered);
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs >= 2400; }));
    const std::int32_t seekAt = context.facts().positionMs;
    context.requestSeek(0);  // time 0: the key frame at 0, then the frame at 40 ms
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs < 1000; })) << "the picture goes back";
    ASSERT_TRUE(lastPictureShown(kNumberedLastPictureMs));
    ASSERT_TRUE(lastFrameHeard());
    context.stop();

    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<std::vector<HeardFrame>> stretches =
        heardStretches(heardFrames(played, playback::test::kNumberedFirstSample));
    ASSERT_EQ(stretches.size(), 2u) << "the old place's sound, then the new place's: "
                                    << describeHeard(played, heardFrames(played, playback::test::kNumberedFirstSample));
    std::cout << "old sound heard until " << endStampMs(stamps, stretches[0].back()) - seekAt
              << " ms after the picture at the seek\n";
    EXPECT_LE(endStampMs(stamps, stretches[0].back()), seekAt + kPromptSilenceMs)
        << "old sound heard after the seek: picture stood at " << seekAt;
    EXPECT_LE(stretches[1].front().frame, 2) << "the new place starts at the frame after the key frame at 0";
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, stretches[0], kUnderrunsAllowed)) << describeHeard(played, stretches[0]);
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, stretches[1], kUnderrunsAllowed)) << describeHeard(played, stretches[1]);
    EXPECT_EQ(stretches[1].back().frame, kLastFrame);
}

// While paused the device holds the old place's sound unplayed; a seek
// then must drop it, so that the first sound after the pause is the new place's.
TEST_F(DiskSoundRunTest, ASeekWhilePausedDropsTheSoundHeldForTheOldPlace) {
    play(numbered);
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs >= 2400; }));
    context.togglePause();
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
        return !heardFrames(played, playback::test::kNumberedFirstSample).empty() && played.size() > 4000 &&
               std::all_of(played.end() - 4000, played.end(), [](std::int16_t s) { return s == 0; });
    })) << "the device falls silent";
    context.requestSeek(0);
    context.togglePause();
    ASSERT_TRUE(lastPictureShown(kNumberedLastPictureMs));
    ASSERT_TRUE(lastFrameHeard());
    context.stop();

    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<HeardFrame> heard = heardFrames(played, playback::test::kNumberedFirstSample);
    const std::vector<std::vector<HeardFrame>> stretches = heardStretches(heard);
    ASSERT_EQ(stretches.size(), 2u) << describeHeard(played, heard);
    EXPECT_GT(silenceBetween(played, stretches[0].back(), stretches[1].front()), 3'000u)
        << "no old sound between the pause and the new place: " << describeHeard(played, heard);
    EXPECT_LE(stretches[1].front().frame, 2) << "the new place starts at the frame after the key frame at 0";
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, stretches[1], kUnderrunsAllowed)) << describeHeard(played, stretches[1]);
}

// A hole of 10 frames in the sound (400 ms): silence for it, then the
// sound goes on with the frame after it. The sound used to stop for good.
TEST_F(DiskSoundRunTest, AHoleInTheSoundIsSilenceAndTheSoundGoesOnAfterIt) {
    const std::string holed = playback::test::recordingWithVoiceHole();
    play(holed);
    ASSERT_TRUE(lastPictureShown(kNumberedLastPictureMs));
    ASSERT_TRUE(lastFrameHeard()) << describeHeard(readDiskAudio(diskAudioFile()), heardNow());
    context.stop();

    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<HeardFrame> heard = heardFrames(played, playback::test::kNumberedFirstSample);
    const auto before = std::find_if(heard.begin(), heard.end(), [](const HeardFrame& frame) {
        return frame.frame == playback::test::kVoiceHoleFirst - 1;
    });
    ASSERT_NE(before, heard.end()) << describeHeard(played, heard);
    ASSERT_NE(before + 1, heard.end());
    EXPECT_EQ((before + 1)->frame, playback::test::kVoiceHoleFirst + playback::test::kVoiceHoleFrames)
        << describeHeard(played, heard);
    // 400 ms of silence at 8000 samples a second, give or take a frame and the pace.
    const std::size_t silent = silenceBetween(played, *before, *(before + 1));
    EXPECT_GE(silent, 2'600u) << describeHeard(played, heard);
    EXPECT_LE(silent, 4'000u) << describeHeard(played, heard);
}

// 19 s of sound beside 4 s of pictures: the sound is heard to its end,
// after the video run has ended.
TEST_F(DiskSoundRunTest, SoundPastTheLastPictureIsHeardToItsEnd) {
    play(playback::test::recordingWithVoicePastThePictures());
    const std::int32_t lastFrame = playback::test::kVoicePastPicturesFrames - 1;
    ASSERT_TRUE(eventually(
        [&] {
            const std::vector<HeardFrame> heard = heardNow();
            return !heard.empty() && heard.back().frame == lastFrame;
        },
        std::chrono::seconds(60)))
        << describeHeard(readDiskAudio(diskAudioFile()), heardNow());
    context.stop();
    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    const std::vector<HeardFrame> heard = heardFrames(played, playback::test::kNumberedFirstSample);
    EXPECT_TRUE(heardWithoutGapOrRepeat(played, heard, kUnderrunsAllowed)) << describeHeard(played, heard);
    // The sound after the pictures (from frame 100 on) is there. While the
    // time line still moves on after the last picture the sound follows
    // it, and a loaded machine (a sanitizer build beside another test) may
    // drop frames there to catch up; a sound that stopped with the run's
    // tail never reaches the last frame, which the wait above tells.
    const auto afterPictures = std::count_if(heard.begin(), heard.end(),
                                             [](const HeardFrame& frame) { return frame.frame >= 100; });
    EXPECT_GE(afterPictures, (lastFrame - 100) * 2 / 3) << describeHeard(played, heard);
}

TEST_F(DiskSoundRunTest, ARecordingWithoutAudioPlaysNoSoundAndShowsNoMessage) {
    play(kSilentRecording);
    ASSERT_TRUE(eventually([&] { return audioLoop.ended.load(); })) << "the audio loop ends at once";
    ASSERT_TRUE(lastPictureShown());
    context.stop();
    const std::vector<std::int16_t> played = readDiskAudio(diskAudioFile());
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(presenter.shownPositions().size(), 75u);
}

}  // namespace
}  // namespace halvera::audio::testing
