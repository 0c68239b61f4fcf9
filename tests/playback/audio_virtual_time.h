// A device and a clock in virtual time for the audio loop: the clock moves
// only by the loop's waits, runs a script of steps and shows a picture every
// 40 ms of it; the device plays numbered voice frames at a pace of its own
// and tells which stamp it plays, so that a test can measure the sound heard
// against the picture.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "playback/audio_sink.h"
#include "playback/loop_clock.h"
#include "playback/playback_context.h"
#include "tests/support/context_access.h"

namespace halvera::playback::test {

constexpr std::int16_t kFirstLevel = 100;
constexpr std::int32_t kFrameMs = 40;
constexpr double kDeviceBufferSamples = 256;
// The clock tick at which a run in virtual time starts.
constexpr std::uint32_t kVirtualStartMs = 1'000;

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
        // Silence (level 0) is written for holes in the sound; it has no stamp.
        if (level != 0) queue_.push_back({static_cast<double>((level - kFirstLevel) * kFrameMs), writtenEnd_, length});
        writtenEnd_ += length;
        ++writes;
        if (level == 0) silentSamples += count / 2;
    }
    // As the player's output tells it: the queue and the buffer taken last.
    std::int32_t queuedSamples() override {
        return static_cast<std::int32_t>(std::lround((writtenEnd_ - taken_ + kDeviceBufferSamples) / ratio_));
    }
    void setPlaybackRatio(double ratio) override {
        ratio_ = ratio;
        ratios.push_back(ratio);
    }
    void pauseOutput() override { held_ = true; }
    void resumeOutput() override { held_ = false; }
    void flush() override {
        queue_.clear();
        taken_ = writtenEnd_;
        ++flushes;
    }
    // The device takes nothing from `fromMs` to `untilMs` of the clock, as a
    // sound server that hangs; what it holds stays queued.
    void stall(double fromMs, double untilMs) {
        stallFromMs_ = fromMs;
        stallUntilMs_ = untilMs;
    }

    // Lets the device play up to `nowMs` of the clock.
    void playUntil(double nowMs) {
        const double period = kDeviceBufferSamples / (8.0 * pace_);
        if (lastBufferMs_ < 0) lastBufferMs_ = nowMs;
        while (lastBufferMs_ + period <= nowMs) {
            lastBufferMs_ += period;
            if (!running_ || held_) continue;
            if (lastBufferMs_ >= stallFromMs_ && lastBufferMs_ < stallUntilMs_) continue;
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

    // The frame numbers heard (by their stamps) with the clock time they
    // were first heard at; filled by noteHeard.
    void noteHeard(double nowMs) {
        double stamp = 0;
        if (!playing(nowMs, stamp)) return;
        const auto number = static_cast<std::int32_t>(std::floor(stamp / kFrameMs + 1e-6));
        firstHeardMs.emplace(number, nowMs);
    }

    int underruns = 0;
    int writes = 0;
    int flushes = 0;
    std::int64_t silentSamples = 0;
    std::vector<double> ratios;  // every pace the loop set, in order
    std::map<std::int32_t, double> firstHeardMs;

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
    double stallFromMs_ = 0;
    double stallUntilMs_ = 0;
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
        device_.noteHeard(now_);
        double heard = 0;
        if (measuring && context_->pictureTimeLine().current() && device_.playing(now_, heard)) {
            const double shown = context_->facts().positionMs +
                                 (context_->state() == PlayState::Playing
                                      ? std::min<double>(now_ - shownTick(*context_), kFrameMs)
                                      : 0.0);
            if (heard - shown < earliestOffsetMs) earliestAtMs = nowMs();
            earliestOffsetMs = std::min(earliestOffsetMs, heard - shown);
            latestOffsetMs = std::max(latestOffsetMs, heard - shown);
        }
        if (script.empty()) PlaybackContextAccess::setAudioRunFlag(*context_, false);
    }

    // The picture starts at `stampMs`, `delayMs` from now (the video loop's own start or seek).
    void startPicture(std::int32_t stampMs, std::uint32_t delayMs) {
        pictureStamp_ = stampMs;
        pictureFrom_ = now_ + delayMs;
        pictureRunning_ = true;
    }
    void pausePicture() { pictureRunning_ = false; }
    // The pictures end: the video run is over and keeps no time line.
    void endPicture() { pictureRunning_ = false; }
    // Each picture is shown up to `ms` late (a busy machine), by a fixed
    // pseudo-random sequence.
    void jitterPictures(std::uint32_t ms) { jitterMs_ = ms; }
    void resumePicture() { startPicture(context_->facts().positionMs + kFrameMs, kFrameMs); }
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
        if (stamp == context_->facts().positionMs && context_->pictureTimeLine().current()) return;
        const std::uint32_t shownAt = pictureFrom_ + frames * kFrameMs;
        if (jitterMs_ != 0) {
            if (stamp != pendingStamp_) {
                pendingStamp_ = stamp;
                jitterSeed_ = jitterSeed_ * 1103515245u + 12345u;
                pendingDelayMs_ = (jitterSeed_ >> 16) % (jitterMs_ + 1);
            }
            if (now_ < shownAt + pendingDelayMs_) return;
            context_->pictureTimeLine().show(stamp, shownAt + pendingDelayMs_);
            context_->setPosition(stamp);
            context_->endTimeLineWait();
            return;
        }
        context_->pictureTimeLine().show(stamp, shownAt);
        context_->setPosition(stamp);
        context_->endTimeLineWait();  // as the video loop says once its time line has begun
    }

    static constexpr std::uint32_t kStartMs = kVirtualStartMs;
    PlaybackContext*& context_;
    VirtualDevice& device_;
    std::uint32_t now_ = kStartMs;
    std::int32_t pictureStamp_ = 0;
    std::uint32_t pictureFrom_ = 0;
    bool pictureRunning_ = false;
    std::uint32_t jitterMs_ = 0;
    std::uint32_t jitterSeed_ = 1;
    std::int32_t pendingStamp_ = -1;
    std::uint32_t pendingDelayMs_ = 0;
};

}  // namespace halvera::playback::test
