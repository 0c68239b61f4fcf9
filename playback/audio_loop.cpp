#include "audio_loop.h"

#include <custommp4.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "audio_loop_limits.h"
#include "playback_context.h"
#include "playback_limits.h"
#include "playback_texts.h"

namespace halvera::playback {
namespace {

class AudioRun {
public:
    AudioRun(PlaybackContext& context, AudioSink& sink, const VoiceKit& voiceKit, CustomMp4File* file,
             std::uint32_t durationMs)
        : context_(context), sink_(sink), voiceKit_(voiceKit), file_(file), durationMs_(durationMs) {}

    // False when the voice decoder cannot be reset.
    bool resetDecoder() { return voiceKit_.decReset(&decoderState_, kVoiceCodecImaAdpcm) == 0; }

    void playFrames() {
        beginStep();
        while (context_.audioRunFlag.load() != 0) {
            takeSeekRequest();
            std::uint32_t timeStamp = 0;
            std::uint32_t delta = 0;
            const std::uint32_t bytes =
                custommp4_read_audio_frame(file_, frameBuffer_.data(), kAudioFrameBufferSize, &timeStamp, &delta);
            if (bytes == 0) {
                // After the last audio frame every read gives none; waiting a
                // little between reads keeps the loop from burning a core
                // until stop or a seek brings frames back. What is queued is
                // all there is: the device plays it even when short.
                releaseDevice();
                wait(LoopWait::EmptyRead, context_.clock().tickMs(), kEmptyReadWaitMs, &context_.audioSeekRequest);
                continue;
            }
            if (timeStamp > durationMs_) return;
            std::int16_t samples = 0;
            if (!decodeFrame(samples)) continue;
            if (samples != 0 && sink_.queuedSamples() >= 0) {
                playInStep(timeStamp, delta, samples);
                continue;
            }
            sink_.writePcm(reinterpret_cast<const std::uint8_t*>(pcm_.data()), std::int32_t{samples} * 2);
            const std::uint32_t written = context_.clock().tickMs();
            if (samples == 0) continue;
            pace(written);
            if (context_.playState.load() == PlayState::Paused) pause();
        }
    }

private:
    void takeSeekRequest() {
        // Taking the request and clearing it in one step loses no request
        // posted while the seek runs. The decoder keeps its state: every
        // frame carries its own starting values.
        const std::int32_t request = context_.audioSeekRequest.exchange(0);
        if (request == 0) return;
        custommp4_seek_to_time_stamp(file_, request == 1 ? 0u : static_cast<std::uint32_t>(request));
        // The old place's sound still queued must not be heard.
        sink_.flush();
        beginStep();
    }

    // Decodes the first bytes of the frame buffer from a zero-filled input
    // area; false when the decoder refuses the frame.
    bool decodeFrame(std::int16_t& samples) {
        std::fill(inputArea_.begin(), inputArea_.end(), std::uint8_t{0});
        std::copy_n(frameBuffer_.begin(), kVoiceFrameBytesDecoded, inputArea_.begin());
        samples = 0;
        return voiceKit_.decodeFrame(&decoderState_, reinterpret_cast<const VoiceFrame*>(inputArea_.data()),
                                     pcm_.data(), &samples) == 0;
    }

    // ---- Following the picture, with a sink that tells its queue ----

    // Writes the frame when it is due, steering the pace of the sound so
    // that what is heard keeps to the picture; then waits until the device
    // has room for the next frame.
    void playInStep(std::uint32_t timeStamp, std::uint32_t delta, std::int16_t samples) {
        // The frame lasts until the next one's stamp: 40 ms in a recorder's
        // files, so its 321 samples run at 8025 a second of stamps.
        const double frameMs = delta > 0 && delta <= kLongestVoiceFrameMs ? delta : samples / kVoiceSamplesPerStampMs;
        samplesPerStampMs_ = samples / frameMs;
        if (!placeFrame(timeStamp)) return;
        sink_.writePcm(reinterpret_cast<const std::uint8_t*>(pcm_.data()), std::int32_t{samples} * 2);
        writtenEndMs_ = timeStamp + frameMs;
        if (queuedMs() >= queueTargetMs()) releaseDevice();
        waitForRoom();
        if (context_.playState.load() == PlayState::Paused) pause();
    }

    // From here on the sound starts over in step with the picture: after
    // the start, a seek, a resume or an underrun.
    void beginStep() {
        inStep_ = false;
        stepSince_ = context_.clock().tickMs();
        // The device waits, silent, until a queue's worth is written, so
        // that the sound starts without a gap.
        sink_.pauseOutput();
        holding_ = true;
    }

    void releaseDevice() {
        if (!holding_) return;
        holding_ = false;
        sink_.resumeOutput();
    }

    // True when the frame stamped `timeStamp` is to be written now; false
    // when it is dropped (too late for the picture) or the loop must turn
    // to a seek or the end of the run.
    bool placeFrame(std::uint32_t timeStamp) {
        if (inStep_) {
            if (!pictureKnown()) return true;  // the sound plays on alone
            // One late picture or wake-up moves the smoothed offset little;
            // only sound and picture drifting apart for good (a device
            // that stalled, a long underrun) ask for a jump.
            steer(heardMs() - pictureMs());
            if (std::abs(smoothedOffsetMs_) <= kResyncOffsetMs) return true;
            sink_.flush();  // too far apart: start over from this frame
            beginStep();
        }
        while (context_.audioRunFlag.load() != 0 && context_.audioSeekRequest.load() == 0) {
            if (context_.playState.load() == PlayState::Paused) {
                pause();
                continue;
            }
            const std::uint32_t now = context_.clock().tickMs();
            const bool waitedEnough = now - stepSince_ >= kPictureWaitMs;  // unsigned: wraps safely
            if (!pictureKnown() || std::abs(timeStamp - pictureMs()) > kPictureNearMs) {
                if (!waitedEnough) {
                    wait(LoopWait::AudioPacing, now, kAudioQueuePollMs, &context_.audioSeekRequest);
                    continue;
                }
                startInStep();  // no picture to follow: the sound plays on alone
                return true;
            }
            // When written now, the frame is heard after what is still queued.
            const double early = timeStamp - (pictureMs() + queuedMs());
            if (early < -kLateFrameMs) return false;
            if (early >= 1) {
                const auto ms = static_cast<std::uint32_t>(std::min<double>(early, kAudioQueuePollMs));
                wait(LoopWait::AudioPacing, now, ms, &context_.audioSeekRequest);
                continue;
            }
            startInStep();
            return true;
        }
        return false;
    }

    // How much sound to keep queued ahead of what is heard.
    double queueTargetMs() {
        const std::uint32_t since = context_.clock().tickMs() - inStepSince_;  // unsigned: wraps safely
        return since < kAudioQueueStartSpanMs ? kAudioQueueStartMs : kAudioQueueTargetMs;
    }

    void startInStep() {
        inStep_ = true;
        inStepSince_ = context_.clock().tickMs();
        smoothedOffsetMs_ = 0;
        offsetIntegral_ = 0;
        ratio_ = stampRatio();
        sink_.setPlaybackRatio(ratio_);
    }

    // Device samples per written sample when the device keeps the stamps' time.
    double stampRatio() const { return kDeviceSamplesPerMs / samplesPerStampMs_; }

    // Moves the pace of the sound a little towards keeping the offset at 0:
    // sound ahead of the picture is played slower, sound behind faster,
    // within a narrow band around the stamps' rate.
    void steer(double offsetMs) {
        smoothedOffsetMs_ += kOffsetSmoothing * (offsetMs - smoothedOffsetMs_);
        const double frameSeconds = kAudioFramePacingMs / 1000.0;
        const double integralLimit = kPlaybackRatioBand / kOffsetIntegralGain;
        offsetIntegral_ = std::clamp(offsetIntegral_ + smoothedOffsetMs_ / 1000.0 * frameSeconds, -integralLimit,
                                     integralLimit);
        const double correction =
            std::clamp(kOffsetGainPerSecond * smoothedOffsetMs_ / 1000.0 + kOffsetIntegralGain * offsetIntegral_,
                       -kPlaybackRatioBand, kPlaybackRatioBand);
        const double wanted = stampRatio() * (1 + correction);
        ratio_ += std::clamp(wanted - ratio_, -kPlaybackRatioStep, kPlaybackRatioStep);
        sink_.setPlaybackRatio(ratio_);
    }

    // Waits until the device has taken enough that one more frame keeps
    // the queue short.
    void waitForRoom() {
        while (context_.audioRunFlag.load() != 0 && context_.audioSeekRequest.load() == 0 &&
               context_.playState.load() != PlayState::Paused && queuedMs() >= queueTargetMs()) {
            releaseDevice();
            wait(LoopWait::AudioPacing, context_.clock().tickMs(), kAudioQueuePollMs, &context_.audioSeekRequest);
        }
    }

    // Stamp time still queued ahead of the device.
    double queuedMs() { return std::max(0, sink_.queuedSamples()) / samplesPerStampMs_; }
    // The stamp being heard: the end of what was written, less what is queued.
    double heardMs() { return writtenEndMs_ - queuedMs(); }

    bool pictureKnown() const { return context_.positionTickMs.load() != 0; }
    // The stamp of the picture on show, moved on by the time since it was
    // shown (at most one frame; not while paused).
    double pictureMs() {
        const std::int32_t position = context_.positionMs.load();
        const std::uint32_t shownAt = context_.positionTickMs.load();
        if (context_.playState.load() == PlayState::Paused) return position;
        const std::uint32_t since = context_.clock().tickMs() - shownAt;  // unsigned: wraps safely
        return position + static_cast<double>(std::min(since, kPictureFrameMs));
    }

    // ---- Pacing by the clock alone ----

    // The rest of about 40 ms counted from the write.
    void pace(std::uint32_t written) {
        const std::uint32_t now = context_.clock().tickMs();
        const std::uint32_t elapsed = now - written;  // unsigned: wraps safely
        if (elapsed < kAudioFramePacingMs)
            wait(LoopWait::AudioPacing, now, kAudioFramePacingMs - elapsed, &context_.audioSeekRequest);
    }

    // Holds the device and looks at the state every 40 ms until it leaves
    // Paused or the run ends; then lets the device go on where it stood.
    void pause() {
        sink_.pauseOutput();
        while (context_.playState.load() == PlayState::Paused && context_.audioRunFlag.load() != 0)
            wait(LoopWait::Pause, context_.clock().tickMs(), kPauseIntervalMs, nullptr);
        if (context_.audioRunFlag.load() == 0) return;
        // A seek posted while paused: the device stays silent until the
        // seek has dropped the old place's sound.
        if (context_.audioSeekRequest.load() != 0) return;
        if (!holding_) sink_.resumeOutput();
        // The picture goes on from where it paused too; a sound far from it
        // starts over in step.
        if (inStep_ && pictureKnown() && std::abs(heardMs() - pictureMs()) > kResyncOffsetMs) {
            sink_.flush();
            beginStep();
        }
    }

    // The wait ends early when the run flag drops, a seek is posted (unless
    // `seekRequest` is null) or the state changes.
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, const std::atomic<std::int32_t>* seekRequest) {
        const WaitCutShort cutShort{&context_.audioRunFlag, seekRequest, &context_.playState, context_.playState.load()};
        context_.clock().wait(kind, fromTick, ms, context_.waker(), cutShort);
    }

    PlaybackContext& context_;
    AudioSink& sink_;
    const VoiceKit& voiceKit_;
    CustomMp4File* file_;
    std::uint32_t durationMs_;
    std::array<std::uint8_t, kAudioFrameBufferSize> frameBuffer_{};
    alignas(VoiceFrame) std::array<std::uint8_t, kVoiceInputAreaSize> inputArea_{};
    std::array<std::int16_t, kPcmBufferSamples> pcm_{};
    VoiceDecoderState decoderState_{};
    // Following the picture.
    bool inStep_ = false;
    bool holding_ = false;  // the device is held until the queue fills
    std::uint32_t stepSince_ = 0;
    std::uint32_t inStepSince_ = 0;
    double writtenEndMs_ = 0;
    double smoothedOffsetMs_ = 0;
    double offsetIntegral_ = 0;
    double ratio_ = kStampPlaybackRatio;
    double samplesPerStampMs_ = kVoiceSamplesPerStampMs;
};

bool playsSound(CustomMp4File* file) {
    return custommp4_has_audio(file) != 0 && custommp4_get_video_frame_count(file) != 0;
}

}  // namespace

void AudioLoop::run(PlaybackContext& context, const std::string& recordingPath) {
    sink_.open();
    sink_.setFormat(kPcmBitsPerSample, kPcmSampleRate);
    CustomMp4File* file = custommp4_open(recordingPath.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) {
        // The video loop of the same run shows the same box.
        context.window().showMessage(openFailureText(recordingPath), std::string(kOpenFailureCaption),
                                     MessageIcon::Information);
        sink_.close();
        return;
    }
    if (!playsSound(file)) {
        custommp4_close(file);
        sink_.close();
        return;
    }
    AudioRun run(context, sink_, voiceKit_, file, custommp4_get_duration(file));
    if (!run.resetDecoder()) {
        custommp4_close(file);
        sink_.close();
        return;
    }
    sink_.start();

    run.playFrames();

    custommp4_close(file);
    sink_.stop();
    sink_.close();
}

}  // namespace halvera::playback
