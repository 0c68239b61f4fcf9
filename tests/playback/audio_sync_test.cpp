// The sound following the picture, in virtual time: the audio loop alone on
// the test's thread, a clock that moves only by the loop's waits and shows
// a picture every 40 ms of it, and a device that plays 1% slower or faster
// than that clock. The device tells which stamp it plays; it must stay
// within one frame of the picture, also after a seek and a pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "tests/playback/audio_virtual_time.h"
#include "tests/playback/virtual_sound_run.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"
#include "tests/playback/voice_recordings.h"
#include "tools/recmaker/recording_plan.h"
#include "tests/support/run_state.h"
#include "tests/support/context_access.h"


namespace halvera::playback::test {
namespace {


// Two minutes of the pattern with numbered voice frames stamped like the
// recorder's: 40 ms apart, 321 samples each.
std::string twoMinuteRecording() {
    return madeOnce("two-minutes.ifv", [] {
        const std::vector<recmaker::AccessUnit> pattern = patternUnits();
        std::vector<recmaker::AccessUnit> units;
        for (int copy = 0; copy < 30; ++copy) units.insert(units.end(), pattern.begin(), pattern.end());
        const auto voice = numberedVoiceFrames(static_cast<std::int32_t>(units.size()));
        recmaker::RecordingPlan plan;
        plan.framesPerSegment = 250;
        recmaker::Recording recording = recmaker::planRecording(plan, units, voice);
        std::uint32_t number = 0;
        for (recmaker::Segment& segment : recording.segments)
            for (recmaker::AudioFrame& frame : segment.audio) frame.timeStamp = kFrameMs * number++;
        return recording;
    });
}

struct Pace {
    const char* name;
    double pace;
};

void PrintTo(const Pace& pace, std::ostream* out) { *out << pace.name; }

class AudioSyncTest : public ::testing::TestWithParam<Pace>, protected VirtualSoundRun {
protected:
    AudioSyncTest() : VirtualSoundRun(GetParam().pace) {}

    // Runs the loop through the script; the offset is measured from one
    // second after each start, seek and resume on.
    void run() {
        putRunIn(context->runState(), PlayState::Playing);
        PlaybackContextAccess::setAudioRunFlag(*context, true);
        loop.run(*context, twoMinuteRecording());
    }
    // Measures from `fromMs` to `untilMs` of the run.
    void measure(std::uint32_t fromMs, std::uint32_t untilMs) {
        clock.script.push_back({fromMs, [this] { clock.measuring = true; }});
        clock.script.push_back({untilMs, [this] { clock.measuring = false; }});
    }
};

TEST_P(AudioSyncTest, TheStampHeardStaysWithinOneFrameOfThePictureOverALongRun) {
    clock.startPicture(0, 150);
    measure(1'000, 110'000);
    clock.script.push_back({115'000, [] {}});
    run();
    std::printf("%s: sound minus picture from %.1f to %.1f ms\n", GetParam().name, clock.earliestOffsetMs,
                clock.latestOffsetMs);
    EXPECT_GE(clock.earliestOffsetMs, -kFrameMs) << GetParam().name << " at " << clock.earliestAtMs;
    EXPECT_LE(clock.latestOffsetMs, kFrameMs) << GetParam().name;
    EXPECT_GT(device.writes, 2'700) << "the whole run was played";
    EXPECT_EQ(device.underruns, 0);
}

TEST_P(AudioSyncTest, ASeekAndAPauseStartInStepAgain) {
    clock.startPicture(0, 150);
    measure(1'000, 20'000);
    // A seek to the key frame at 60 s: the video shows it 60 ms later.
    clock.script.push_back({20'000, [this] {
                                PlaybackContextAccess::postAudioSeek(*context, 60'000);
                                clock.startPicture(60'000, 60);
                            }});
    measure(21'000, 40'000);
    // A pause of 3 s, then on.
    clock.script.push_back({40'000, [this] {
                                putRunIn(context->runState(), PlayState::Paused);
                                clock.pausePicture();
                            }});
    clock.script.push_back({43'000, [this] {
                                putRunIn(context->runState(), PlayState::Playing);
                                clock.resumePicture();
                            }});
    measure(44'000, 60'000);
    clock.script.push_back({61'000, [] {}});
    run();
    std::printf("%s: sound minus picture from %.1f to %.1f ms\n", GetParam().name, clock.earliestOffsetMs,
                clock.latestOffsetMs);
    EXPECT_GE(clock.earliestOffsetMs, -kFrameMs) << GetParam().name << " at " << clock.earliestAtMs;
    EXPECT_LE(clock.latestOffsetMs, kFrameMs) << GetParam().name;
    EXPECT_GT(device.writes, 1'300) << "the whole run was played";
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioSyncTest,
                         ::testing::Values(Pace{"a device 1% slow", 0.99}, Pace{"a device 1% fast", 1.01}),
                         [](const ::testing::TestParamInfo<Pace>& param) {
                             return std::string(param.param.pace < 1 ? "OnePercentSlow" : "OnePercentFast");
                         });

// ---- The start of a run ----

// The video loop gets the run's first picture ready while the sound is
// already decoded: its time line begins `timeLineAfterMs` into the run, or
// never when the loop gives up first (at `givesUpAfterMs`).
struct RunStart {
    const char* name;
    std::uint32_t timeLineAfterMs;
    std::uint32_t givesUpAfterMs;  // 0: the time line comes
};

void PrintTo(const RunStart& start, std::ostream* out) { *out << start.name; }

class SoundStartTest : public ::testing::TestWithParam<RunStart>, protected VirtualSoundRun {};

// Sound written before the picture's time line began ran ahead of the first
// picture and had to start over: a hole just after the sound began.
TEST_P(SoundStartTest, TheSoundStartsWithThePictureWithoutAGap) {
    const RunStart& start = GetParam();
    putRunIn(context->runState(), PlayState::Playing);
    PlaybackContextAccess::setAudioRunFlag(*context, true);
    PlaybackContextAccess::expectTimeLine(*context);  // as a run starts
    if (start.givesUpAfterMs == 0) {
        clock.startPicture(0, start.timeLineAfterMs);
        clock.script.push_back({start.timeLineAfterMs, [this] { clock.measuring = true; }});
    } else {
        clock.script.push_back({start.givesUpAfterMs, [this] { context->endTimeLineWait(); }});
    }
    clock.script.push_back({6'000, [] {}});
    loop.run(*context, twoMinuteRecording());

    const double firstHeard = device.firstHeardMs.count(0) != 0 ? device.firstHeardMs.at(0) - kVirtualStartMs : -1;
    std::printf("%s: first frame heard at %.0f ms, sound minus picture from %.1f to %.1f ms\n", start.name, firstHeard,
                clock.earliestOffsetMs, clock.latestOffsetMs);
    EXPECT_EQ(device.flushes, 0) << "the sound never had to start over";
    EXPECT_EQ(device.underruns, 0);
    EXPECT_EQ(device.silentSamples, 0);
    const double expectedStart = start.givesUpAfterMs == 0 ? start.timeLineAfterMs : start.givesUpAfterMs;
    EXPECT_NEAR(firstHeard, expectedStart, kFrameMs) << "the first frame is heard as the run's time line begins";
    EXPECT_GE(clock.earliestOffsetMs, -kFrameMs) << start.name << " at " << clock.earliestAtMs;
    EXPECT_LE(clock.latestOffsetMs, kFrameMs) << start.name;
    EXPECT_GT(device.writes, 130) << "the sound played on to the end of the script";
}

INSTANTIATE_TEST_SUITE_P(
    TimeLines, SoundStartTest,
    ::testing::Values(RunStart{"AtOnce", 0, 0}, RunStart{"AfterAFrame", 30, 0}, RunStart{"AfterThreeFrames", 120, 0},
                      RunStart{"OnABusyMachine", 400, 0}, RunStart{"NeverTheVideoLoopGaveUp", 0, 70}),
    [](const ::testing::TestParamInfo<RunStart>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvera::playback::test
