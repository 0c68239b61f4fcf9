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

#include "audio_loop.h"
#include "fixture_recordings.h"
#include "playback_context.h"
#include "recording_plan.h"
#include "recording_presenter.h"
#include "recording_window.h"
#include "voice_recordings.h"

#include <voice_codec.h>

namespace halvera::playback::test {
namespace {

constexpr std::int16_t kFirstLevel = 100;
constexpr std::int32_t kFrameMs = 40;
constexpr double kDeviceBufferSamples = 256;

// Two minutes of the pattern with numbered voice frames stamped like the
// recorder's: 40 ms apart, 321 samples each.
std::string twoMinuteRecording() {
    return madeOnce("two-minutes.ifv", [] {
        const std::vector<recmaker::AccessUnit> pattern = patternUnits();
        std::vector<recmaker::AccessUnit> units;
        for (int copy = 0; copy < 30; ++copy) units.insert(units.end(), pattern.begin(), pattern.end());
        VoiceEncoderState state{};
        VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM);
        std::vector<std::vector<std::uint8_t>> voice;
        for (std::size_t k = 0; k < units.size(); ++k) {
            std::vector<std::int16_t> level(321, static_cast<std::int16_t>(kFirstLevel + static_cast<std::int16_t>(k)));
            VoiceFrame frame{};
            std::int16_t bytes = 0;
            VOICE_EncodeFrame(&state, level.data(), 321, &frame, &bytes);
            const auto* first = reinterpret_cast<const std::uint8_t*>(&frame);
            voice.emplace_back(first, first + bytes);
        }
        recmaker::RecordingPlan plan;
        plan.framesPerSegment = 250;
        recmaker::Recording recording = recmaker::planRecording(plan, units, voice);
        std::uint32_t number = 0;
        for (recmaker::Segment& segment : recording.segments)
            for (recmaker::AudioFrame& frame : segment.audio) frame.timeStamp = kFrameMs * number++;
        return recording;
    });
}

// A device in virtual time: it takes 256 samples at a time from its queue
// at `pace` times 8000 samples a second of the clock, silence when the
// queue runs short, and tells the stamp it is playing.
class VirtualDevice final : public AudioSink {
public:
    explicit VirtualDevice(double pace) : pace_(pace) {}

    void open() override {}
    void setFormat(std::int16_t, std::int32_t) override {}
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    void close() override {}
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override {
        if (count < 2) return;
        const std::int16_t level = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
        const double length = count / 2 * ratio_;
        queue_.push_back({static_cast<double>((level - kFirstLevel) * kFrameMs), writtenEnd_, length});
        writtenEnd_ += length;
        ++writes;
    }
    // As the player's output tells it: the queue and the buffer taken last.
    std::int32_t queuedSamples() override {
        return static_cast<std::int32_t>(std::lround((writtenEnd_ - taken_ + kDeviceBufferSamples) / ratio_));
    }
    void setPlaybackRatio(double ratio) override { ratio_ = ratio; }
    void pauseOutput() override { held_ = true; }
    void resumeOutput() override { held_ = false; }
    void flush() override {
        queue_.clear();
        taken_ = writtenEnd_;
    }

    // Lets the device play up to `nowMs` of the clock.
    void playUntil(double nowMs) {
        const double period = kDeviceBufferSamples / (8.0 * pace_);
        if (lastBufferMs_ < 0) lastBufferMs_ = nowMs;
        while (lastBufferMs_ + period <= nowMs) {
            lastBufferMs_ += period;
            if (!running_ || held_) continue;
            const double had = writtenEnd_ - taken_;
            if (had < kDeviceBufferSamples && !queue_.empty()) ++underruns;
            lastTaken_ = std::min(had, kDeviceBufferSamples);
            taken_ += lastTaken_;
            // Keep the frames of the buffer being played for `playing`.
            played_.clear();
            while (!queue_.empty() && queue_.front().start < taken_) {
                played_.push_back(queue_.front());
                if (queue_.front().start + queue_.front().length > taken_) break;
                queue_.pop_front();
            }
        }
    }
    // The stamp of the sample heard at `nowMs`: the buffer taken last plays
    // out at the device's pace. False while nothing is heard.
    bool playing(double nowMs, double& stampMs) const {
        if (!running_ || held_ || lastTaken_ <= 0) return false;
        const double heard = taken_ - lastTaken_ + std::min((nowMs - lastBufferMs_) * 8.0 * pace_, lastTaken_);
        for (const Written& frame : played_) {
            if (heard >= frame.start && heard < frame.start + frame.length) {
                stampMs = frame.stampMs + (heard - frame.start) / frame.length * kFrameMs;
                return true;
            }
        }
        return false;
    }

    int underruns = 0;
    int writes = 0;

private:
    struct Written {
        double stampMs;
        double start;   // device samples
        double length;  // device samples
    };
    double pace_;
    double ratio_ = 1.0;
    double writtenEnd_ = 0;
    double taken_ = 0;
    double lastBufferMs_ = -1;
    double lastTaken_ = 0;
    std::vector<Written> played_;
    bool running_ = false;
    bool held_ = false;
    std::deque<Written> queue_;
};

// What happens at a moment of the run.
struct Step {
    std::uint32_t atMs;
    std::function<void()> act;
};

// Moves only by the loop's waits. The picture is shown every 40 ms of it
// from `pictureFrom` on while playing; the script's steps run when their
// time comes, and after every wait the device plays on and the offset
// between the stamp heard and the picture is noted.
class VirtualClock final : public LoopClock {
public:
    VirtualClock(PlaybackContext*& context, VirtualDevice& device) : context_(context), device_(device) {}

    std::uint32_t tickMs() override { return now_; }
    void wait(LoopWait, std::uint32_t, std::uint32_t ms, LoopWaker&, const WaitCutShort& cutShort) override {
        if (cutShort()) return;
        now_ += std::max<std::uint32_t>(ms, 1);
        while (!script.empty() && script.front().atMs <= now_ - kStartMs) {
            script.front().act();
            script.pop_front();
        }
        showPicture();
        device_.playUntil(now_);
        double heard = 0;
        if (measuring && context_->positionTickMs.load() != 0 && device_.playing(now_, heard)) {
            const double shown = context_->positionMs.load() +
                                 (context_->playState.load() == PlayState::Playing
                                      ? std::min<double>(now_ - context_->positionTickMs.load(), kFrameMs)
                                      : 0.0);
            if (heard - shown < earliestOffsetMs) earliestAtMs = nowMs();
            earliestOffsetMs = std::min(earliestOffsetMs, heard - shown);
            latestOffsetMs = std::max(latestOffsetMs, heard - shown);
        }
        if (script.empty()) context_->audioRunFlag = 0;
    }

    // The picture starts at `stampMs`, `delayMs` from now (the video loop's own start or seek).
    void startPicture(std::int32_t stampMs, std::uint32_t delayMs) {
        pictureStamp_ = stampMs;
        pictureFrom_ = now_ + delayMs;
        pictureRunning_ = true;
    }
    void pausePicture() { pictureRunning_ = false; }
    void resumePicture() { startPicture(context_->positionMs.load() + kFrameMs, kFrameMs); }
    std::uint32_t nowMs() const { return now_ - kStartMs; }

    std::deque<Step> script;
    bool measuring = false;
    double earliestOffsetMs = 0;
    std::uint32_t earliestAtMs = 0;
    double latestOffsetMs = 0;

private:
    void showPicture() {
        if (!pictureRunning_ || now_ < pictureFrom_) return;
        const std::uint32_t frames = (now_ - pictureFrom_) / kFrameMs;
        const std::int32_t stamp = pictureStamp_ + static_cast<std::int32_t>(frames) * kFrameMs;
        if (stamp == context_->positionMs.load() && context_->positionTickMs.load() != 0) return;
        context_->positionTickMs = pictureFrom_ + frames * kFrameMs;
        context_->positionMs = stamp;
    }

    static constexpr std::uint32_t kStartMs = 1'000;
    PlaybackContext*& context_;
    VirtualDevice& device_;
    std::uint32_t now_ = kStartMs;
    std::int32_t pictureStamp_ = 0;
    std::uint32_t pictureFrom_ = 0;
    bool pictureRunning_ = false;
};

struct Pace {
    const char* name;
    double pace;
};

void PrintTo(const Pace& pace, std::ostream* out) { *out << pace.name; }

class AudioSyncTest : public ::testing::TestWithParam<Pace> {
protected:
    // Runs the loop through the script; the offset is measured from one
    // second after each start, seek and resume on.
    void run() {
        context->playState = PlayState::Playing;
        context->audioRunFlag = 1;
        loop.run(*context, twoMinuteRecording());
    }
    // Measures from `fromMs` to `untilMs` of the run.
    void measure(std::uint32_t fromMs, std::uint32_t untilMs) {
        clock.script.push_back({fromMs, [this] { clock.measuring = true; }});
        clock.script.push_back({untilMs, [this] { clock.measuring = false; }});
    }

    VirtualDevice device{GetParam().pace};
    PlaybackContext* context = nullptr;
    VirtualClock clock{context, device};
    RecordingWindow window;
    RecordingPresenter presenter;
    AudioLoop loop{device};
    PlaybackContext ownContext{window, presenter, &clock, &loop};
    PlaybackContext* const bound = context = &ownContext;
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
                                context->audioSeekRequest = 60'000;
                                clock.startPicture(60'000, 60);
                            }});
    measure(21'000, 40'000);
    // A pause of 3 s, then on.
    clock.script.push_back({40'000, [this] {
                                context->playState = PlayState::Paused;
                                clock.pausePicture();
                            }});
    clock.script.push_back({43'000, [this] {
                                context->playState = PlayState::Playing;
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

}  // namespace
}  // namespace halvera::playback::test
