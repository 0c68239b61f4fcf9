// A long run: a 10-minute recording played at rate 8 while a storm of
// commands falls on it from the window thread (pause, step, seeks, rates,
// Slow and Fast, Prev and Next, Stop and Play, opening another recording).
// Built also under ThreadSanitizer: the run must end clean, with both
// threads joined and everything released.
#include <gtest/gtest.h>

#include <random>

#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "tests/playback/recording_window.h"
#include "tests/reliability/checking_sink.h"
#include "tests/reliability/engine_rig.h"
#include "tests/reliability/reliability_recordings.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::reliability {
namespace {

using playback::PlayState;

constexpr std::uint32_t kTenMinutesMs = 600'000;

// 15,000 frames of 64x64 at 25 frames/s (the 4 s pattern over and over, a
// key frame every 2 s) with a tone, in segments of 250 frames.
std::string tenMinuteRecording() {
    const std::vector<recmaker::AccessUnit> pattern = tinyUnits();
    std::vector<recmaker::AccessUnit> units;
    for (std::uint32_t i = 0; i < kTenMinutesMs / 40; ++i) units.push_back(pattern[i % pattern.size()]);
    const std::vector<Bytes> tone = toneFrames(64);
    std::vector<Bytes> voice;
    for (std::uint32_t i = 0; i < kTenMinutesMs * 8 / 321; ++i) voice.push_back(tone[i % tone.size()]);
    recmaker::RecordingPlan plan;
    plan.width = plan.height = 64;
    plan.framesPerSegment = 250;
    return writeScratch("ten-minutes.ifv", recmaker::planRecording(plan, units, voice)).string();
}

class CommandStorm : public ::testing::Test {
protected:
    CommandStorm() { recorder.watchPosition(&context); }
    ~CommandStorm() override { context.closeRecording(); }

    void play(const std::string& path) {
        context.setRecordingPath(path);
        context.play();
    }
    bool playing() const { return context.state() == PlayState::Playing; }

    playback::test::RecordingWindow window;
    playback::test::RecordingPresenter recorder;
    CountingClock clock;
    CheckingSink sink;
    playback::AudioLoop loop{sink};
    WatchedAudioLoop audio{loop};
    playback::PlaybackContext context{window, recorder, &clock, &audio};
};

TEST_F(CommandStorm, TenMinutesAtRateEightUnderAStormOfCommandsEndsClean) {
    const std::string longRun = tenMinuteRecording();
    const std::string other = writeScratch("other.ifv", smallRecording()).string();
    play(longRun);
    ASSERT_TRUE(eventually([&] { return playing(); }));
    context.setRate(8.0);

    std::mt19937 random(2024);
    const double rates[] = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    std::size_t highestPosition = 0;
    for (int command = 0; command < 600; ++command) {
        switch (random() % 14) {
            case 0: context.togglePause(); break;
            case 1: context.stepFrame(); break;
            case 2: context.requestSeek(static_cast<std::int32_t>(random() % kTenMinutesMs) + 1); break;
            case 3: context.setRate(rates[random() % 7]); break;
            case 4: context.adjustRate(random() % 2 ? 0.125 : -0.125); break;
            case 5: context.slower(); break;
            case 6: context.faster(); break;
            case 7: context.jumpPrevious(); break;
            case 8:
            case 9: context.jumpNext(); break;
            case 10: context.stop(); break;
            case 11:  // the Play button in Stopped
                if (context.state() == PlayState::Stopped) {
                    context.stop();
                    context.play();
                }
                break;
            case 12:
                if (random() % 8 == 0) {  // open another recording, then come back
                    context.closeRecording();
                    play(random() % 2 ? other : longRun);
                }
                break;
            default:
                if (!context.hasVideoThread() || context.state() == PlayState::Closed) play(longRun);
                if (playing()) context.setRate(8.0);
                break;
        }
        highestPosition = std::max(highestPosition, static_cast<std::size_t>(context.facts().positionMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 25));
    }

    // Then the long recording is played to its end at rate 8.
    context.closeRecording();
    play(longRun);
    ASSERT_TRUE(eventually([&] { return playing(); }));
    context.setRate(8.0);
    // Next up to the last tenth, from where the run plays out to its last
    // picture (and waits there, or ends by itself).
    constexpr std::int32_t kLastPictureMs = kTenMinutesMs - 40;
    ASSERT_TRUE(eventually([&] {
        if (context.facts().positionMs < static_cast<std::int32_t>(kTenMinutesMs / 10 * 9)) context.jumpNext();
        return context.facts().positionMs == kLastPictureMs || context.state() == PlayState::Stopped;
    })) << "the run reaches the end of the recording";
    // positionMs moves just before the picture is presented.
    EXPECT_TRUE(eventually([&] { return recorder.shownPositions().back() == kLastPictureMs; }));
    context.stop();

    EXPECT_FALSE(context.hasVideoThread());
    EXPECT_FALSE(context.hasAudioThread());
    EXPECT_EQ(audio.begun.load(), audio.ended.load());
    EXPECT_EQ(recorder.creates(), recorder.releases());
    EXPECT_TRUE(sink.balanced()) << sink.misordered << " out of order";
    EXPECT_TRUE(window.messages().empty());
    EXPECT_GT(recorder.presentCount(), 100u);
    EXPECT_GT(highestPosition, 60'000u) << "the storm reached beyond the first minute";
}

}  // namespace
}  // namespace halvera::reliability
