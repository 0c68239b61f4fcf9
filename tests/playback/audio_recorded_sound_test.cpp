// Sound shaped as recorders write it, in virtual time: holes in the sound,
// a device that stalls, sound that goes on after the last picture, a time
// line that starts late, pictures that start after the sound, and a pace
// that keeps a steady pitch. The audio loop runs alone on the test's thread
// against a clock that shows the picture and a device that tells the stamp
// it plays (see audio_virtual_time.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "playback/audio_loop.h"
#include "playback/audio_loop_limits.h"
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

// Nobody hears a pace 2% off the recording's; more is a change of pitch.
constexpr double kPitchLimit = 0.02;

struct SoundShape {
    std::int32_t soundFrames = 500;   // voice frames, 40 ms apart, numbered from 0
    std::int32_t videoCopies = 5;     // copies of the 4 s pattern
    std::uint32_t startMs = 0;        // where the time line starts
    std::vector<recmaker::AudioHole> holes;
    std::uint32_t skippedVideoFrames = 0;
};

// A recording of numbered voice frames stamped like a recorder's (40 ms
// apart from the start of the time line; frames in a hole left out), beside
// copies of the test pattern.
std::string recordingOf(const std::string& name, const SoundShape& shape) {
    return madeOnce(name, [shape] {
        const std::vector<recmaker::AccessUnit> pattern = patternUnits();
        std::vector<recmaker::AccessUnit> units;
        for (int copy = 0; copy < shape.videoCopies; ++copy) units.insert(units.end(), pattern.begin(), pattern.end());
        const auto voice = numberedVoiceFrames(shape.soundFrames);
        recmaker::RecordingPlan plan;
        plan.framesPerSegment = 250;
        plan.startMs = shape.startMs;
        plan.audioHoles = shape.holes;
        plan.skippedVideoFrames = shape.skippedVideoFrames;
        recmaker::Recording recording = recmaker::planRecording(plan, units, voice);
        for (recmaker::Segment& segment : recording.segments) {
            for (recmaker::AudioFrame& frame : segment.audio) {
                const auto number = static_cast<std::int32_t>(frame.payload[4] | frame.payload[5] << 8) - kFirstLevel;
                frame.timeStamp = shape.startMs + static_cast<std::uint32_t>(kFrameMs * number);
            }
        }
        return recording;
    });
}

class RecordedSoundTest : public ::testing::Test, protected VirtualSoundRun {
protected:
    void run(const std::string& path) {
        putRunIn(context->runState(), PlayState::Playing);
        PlaybackContextAccess::setAudioRunFlag(*context, true);
        loop.run(*context, path);
    }
    void at(std::uint32_t ms, std::function<void()> act) { clock.script.push_back({ms, std::move(act)}); }
    void measure(std::uint32_t fromMs, std::uint32_t untilMs) {
        at(fromMs, [this] { clock.measuring = true; });
        at(untilMs, [this] { clock.measuring = false; });
    }
    // When frame `number` was first heard, in run time; -1 when never.
    double heardAt(std::int32_t number) const {
        const auto found = device.firstHeardMs.find(number);
        return found == device.firstHeardMs.end() ? -1 : found->second - kVirtualStartMs;
    }
    void expectInStep(const std::string& what) {
        std::printf("%s: sound minus picture from %.1f to %.1f ms\n", what.c_str(), clock.earliestOffsetMs,
                    clock.latestOffsetMs);
        EXPECT_GE(clock.earliestOffsetMs, -kFrameMs) << what << " at " << clock.earliestAtMs;
        EXPECT_LE(clock.latestOffsetMs, kFrameMs) << what;
    }
};

// ---- Holes in the sound ----

class SoundHoleTest : public RecordedSoundTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SoundHoleTest, SilenceForTheHoleThenTheNextFrameAtItsOwnTime) {
    const std::uint32_t hole = GetParam();
    constexpr std::uint32_t kHoleAt = 100;  // at 4 s
    SoundShape shape;
    shape.soundFrames = static_cast<std::int32_t>(kHoleAt + hole + 250);
    shape.videoCopies = (shape.soundFrames + 99) / 100;
    shape.holes = {{kHoleAt, hole}};
    const std::string path = recordingOf("hole-" + std::to_string(hole) + ".ifv", shape);
    const std::int32_t after = static_cast<std::int32_t>(kHoleAt + hole);
    const auto endMs = static_cast<std::uint32_t>(shape.soundFrames * kFrameMs);
    clock.startPicture(0, 0);
    measure(1'000, endMs - 500);
    at(endMs + 1'000, [] {});
    run(path);

    expectInStep(std::to_string(hole) + " frames left out");
    ASSERT_GE(heardAt(after), 0) << "the sound after the hole was never heard";
    EXPECT_NEAR(heardAt(after), after * kFrameMs, kFrameMs) << "the frame after the hole";
    EXPECT_GE(heardAt(shape.soundFrames - 1), 0) << "the sound went on to its end";
    // The hole is silence: nothing of the recording is heard in it.
    EXPECT_GE(device.silentSamples, static_cast<std::int64_t>(hole) * 321 * 9 / 10);
    EXPECT_EQ(device.flushes, 0) << "the sound never had to start over";
}

INSTANTIATE_TEST_SUITE_P(Lengths, SoundHoleTest, ::testing::Values(1u, 3u, 10u, 50u, 3'000u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& param) {
                             return "Frames" + std::to_string(param.param);
                         });

// ---- A device that stalls ----

TEST_F(RecordedSoundTest, SoundThatFellBehindAfterAStalledDeviceCatchesUpWithinASecond) {
    const std::string path = recordingOf("stall.ifv", SoundShape{});
    clock.startPicture(0, 0);
    device.stall(kVirtualStartMs + 8'000, kVirtualStartMs + 9'500);
    measure(1'000, 7'900);
    measure(10'500, 19'000);
    at(20'500, [] {});
    run(path);

    expectInStep("after a stall of 1.5 s");
    EXPECT_GE(heardAt(499), 0) << "the sound went on to its end";
}

// ---- A chain of recordings ----

// Two recordings played as one run: the first's frames 0 to 99, then the
// second's 100 to 199, entered where the first ends. The sound goes on
// from one to the next in step with the picture, without starting over.
TEST_F(RecordedSoundTest, TheSoundGoesOnFromOneRecordingOfAChainToTheNext) {
    SoundShape first;
    first.soundFrames = 100;
    first.videoCopies = 1;
    SoundShape second;
    second.soundFrames = 200;
    second.videoCopies = 2;
    second.holes = {{0, 100}};
    const std::vector<ChainLink> chain{{recordingOf("chain-first.ifv", first), 0, 4000, 0, true},
                                       {recordingOf("chain-second.ifv", second), 4000, 8000, 4000, true}};
    clock.startPicture(0, 0);
    measure(1'000, 7'500);
    at(9'000, [] {});
    putRunIn(context->runState(), PlayState::Playing);
    PlaybackContextAccess::setAudioRunFlag(*context, true);
    loop.run(*context, RunRecordings(chain));

    expectInStep("across the chain's two recordings");
    ASSERT_GE(heardAt(100), 0) << "the second recording's sound was never heard";
    EXPECT_NEAR(heardAt(99), 99 * kFrameMs, kFrameMs);
    EXPECT_NEAR(heardAt(100), 100 * kFrameMs, kFrameMs);
    EXPECT_GE(heardAt(199), 0) << "the sound went on to its end";
    EXPECT_EQ(device.flushes, 0) << "the sound never had to start over";
    EXPECT_LE(device.silentSamples, 321) << "no hole between the two";
}

// ---- Sound after the last picture ----

struct PictureEnd {
    const char* name;
    bool keepsTick;  // the video loop leaves its time line open
};

class SoundAfterPicturesTest : public RecordedSoundTest, public ::testing::WithParamInterface<PictureEnd> {};

TEST_P(SoundAfterPicturesTest, TheSoundPlaysOutToItsEnd) {
    SoundShape shape;
    shape.soundFrames = 500;  // 20 s of sound beside 5 s of pictures
    shape.videoCopies = 1;
    const std::string path = recordingOf("sound-after-pictures.ifv", shape);
    clock.startPicture(0, 0);
    measure(1'000, 4'900);
    int flushesAtEnd = -1;
    at(5'000, [this, &flushesAtEnd] {
        clock.endPicture();
        putRunIn(context->runState(), PlayState::Stopped);
        if (!GetParam().keepsTick) context->pictureTimeLine().close();
        context->setPosition(0);
        flushesAtEnd = device.flushes;
    });
    at(21'000, [] {});
    run(path);

    expectInStep("before the pictures end");
    // Every frame is heard, at its own spacing (within the pitch's band).
    ASSERT_GE(heardAt(130), 0) << "frame 130 was never heard";
    for (std::int32_t number : {200, 300, 400, 499}) {
        ASSERT_GE(heardAt(number), 0) << "frame " << number << " was never heard";
        const double spacing = (number - 130) * kFrameMs;
        EXPECT_NEAR(heardAt(number) - heardAt(130), spacing, kFrameMs + kPitchLimit * spacing) << "frame " << number;
    }
    EXPECT_EQ(device.flushes, flushesAtEnd) << "the sound never started over after the pictures";
}

INSTANTIATE_TEST_SUITE_P(VideoRunEnds, SoundAfterPicturesTest,
                         ::testing::Values(PictureEnd{"TimeLineCleared", false}, PictureEnd{"TickLeftStanding", true}),
                         [](const ::testing::TestParamInfo<PictureEnd>& param) { return param.param.name; });

// ---- A time line that starts late ----

TEST_F(RecordedSoundTest, ATimeLineStartingAnHourInPlaysInStepFromItsStart) {
    SoundShape shape;
    shape.startMs = 3'600'000;
    const std::string path = recordingOf("hour-in.ifv", shape);
    clock.startPicture(0, 0);
    int writesAtOneSecond = 0;
    at(1'000, [this, &writesAtOneSecond] { writesAtOneSecond = device.writes; });
    measure(1'000, 11'900);
    // A seek to run time 16 s: the video shows it 60 ms later.
    at(12'000, [this] {
        PlaybackContextAccess::postAudioSeek(*context, 16'000);
        clock.startPicture(16'000, 60);
    });
    measure(13'000, 15'500);
    at(17'000, [] {});
    run(path);

    EXPECT_GE(writesAtOneSecond, 20);
    EXPECT_NEAR(heardAt(0), 0, kFrameMs);
    EXPECT_NEAR(heardAt(405), 12'060 + 5 * kFrameMs, kFrameMs) << "the seek found run time 16 s";
    expectInStep("a time line an hour in");
}

// ---- Pictures that start after the sound ----

struct FirstPicture {
    const char* name;
    bool timeLineFromStart;  // the video loop moves its time line on before its first picture
};

class SoundBeforePicturesTest : public RecordedSoundTest, public ::testing::WithParamInterface<FirstPicture> {};

TEST_P(SoundBeforePicturesTest, TheSoundPlaysFromItsFirstFrameAtItsOwnTime) {
    SoundShape shape;
    shape.skippedVideoFrames = 40;  // the first key frame comes 1.6 s in
    const std::string path = recordingOf("video-mid-group.ifv", shape);
    if (GetParam().timeLineFromStart) {
        clock.startPicture(0, 0);
    } else {
        at(1'600, [this] { clock.startPicture(1'600, 0); });
    }
    int writesAtOnce = 0;
    at(5, [this, &writesAtOnce] { writesAtOnce = device.writes; });
    measure(2'000, 19'000);
    at(20'500, [] {});
    run(path);

    EXPECT_GE(writesAtOnce, 1) << "the first frame is written at once";
    ASSERT_GE(heardAt(0), 0);
    EXPECT_NEAR(heardAt(0), 0, kFrameMs) << "the first frame is heard at its own time";
    EXPECT_NEAR(heardAt(30), 30 * kFrameMs, kFrameMs) << "the sound before the first picture runs at its own pace";
    expectInStep("after the first picture");
}

INSTANTIATE_TEST_SUITE_P(FirstKeyFrameLate, SoundBeforePicturesTest,
                         ::testing::Values(FirstPicture{"NoTimeLineUntilThePicture", false},
                                           FirstPicture{"TimeLineFromTheStart", true}),
                         [](const ::testing::TestParamInfo<FirstPicture>& param) { return param.param.name; });

// ---- A steady pitch ----

struct SteadyCase {
    const char* name;
    double pace;              // the device's pace against the clock
    std::uint32_t jitterMs;   // how late each picture may be shown
    double steadyBand;        // largest spread of the pace after the first 15 s, as a fraction
};

class SteadyPitchTest : public RecordedSoundTest, public ::testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyPitchTest, ThePaceStaysNearTheStampsAndSteady) {
    const SteadyCase& steady = GetParam();
    device = VirtualDevice{steady.pace};
    SoundShape shape;
    shape.soundFrames = 1'750;  // 70 s
    shape.videoCopies = 18;
    const std::string path = recordingOf("steady-70s.ifv", shape);
    clock.startPicture(0, 0);
    clock.jitterPictures(steady.jitterMs);
    at(69'000, [] {});
    run(path);

    ASSERT_GT(device.ratios.size(), 1'500u);
    // Never more than the band from the stamps' own pace, from the first frame on.
    const auto [lowest, highest] = std::minmax_element(device.ratios.begin(), device.ratios.end());
    EXPECT_GE(*lowest / kStampPlaybackRatio, 1 - kPitchLimit) << steady.name;
    EXPECT_LE(*highest / kStampPlaybackRatio, 1 + kPitchLimit) << steady.name;
    // Each step is a glide, not a jump.
    double largestStep = 0;
    for (std::size_t i = 1; i < device.ratios.size(); ++i)
        largestStep = std::max(largestStep, std::abs(device.ratios[i] / device.ratios[i - 1] - 1));
    EXPECT_LE(largestStep, 0.0005) << steady.name;
    // Once the device's clock is learnt (15 s, 375 frames) the pace holds still.
    const auto spreadFrom = [&](std::ptrdiff_t frames) {
        const auto [low, high] = std::minmax_element(device.ratios.begin() + frames, device.ratios.end());
        return *high / *low - 1;
    };
    std::printf("%s: spread of the pace after 5 s %.3f%%, after 15 s %.3f%%, largest step %.4f%%\n", steady.name,
                spreadFrom(125) * 100, spreadFrom(375) * 100, largestStep * 100);
    EXPECT_LE(spreadFrom(375), steady.steadyBand) << steady.name;
}

// A device far from the clock (5% slow) is beyond what the pace may
// follow: the pitch still stays within 2% of the recording's and the sound
// is kept in step by jumps instead.
INSTANTIATE_TEST_SUITE_P(Devices, SteadyPitchTest,
                         ::testing::Values(SteadyCase{"OnePercentSlowBusyPictures", 0.99, 15, 0.005},
                                           SteadyCase{"OnePercentFastBusyPictures", 1.01, 15, 0.005},
                                           SteadyCase{"FivePercentSlow", 0.95, 0, 0.05}),
                         [](const ::testing::TestParamInfo<SteadyCase>& param) { return param.param.name; });

}  // namespace
}  // namespace halvera::playback::test
