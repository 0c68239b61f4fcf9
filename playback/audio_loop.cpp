#include "playback/audio_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "playback/audio_loop_limits.h"
#include "playback/frame_source.h"
#include "playback/playback_context.h"
#include "playback/playback_limits.h"
#include "playback/playback_texts.h"
#include "playback/recording_reads.h"
#include "playback/sound_steering.h"
#include "platform/logging/log_categories.h"

namespace halvera::playback {
namespace {

// Where the sound stands against the picture. Every change goes through
// one of the named transitions below.
enum class SoundPhase {
    SettlingAfterSeek,  // not yet writing: the picture may still stand at the place before a seek
    WaitingForPicture,  // not yet writing: the frame at hand waits until the picture reaches it
    FollowingPicture,   // writing in step, steering the pace by the picture
    PlayingAlone,       // writing in step with no picture to follow, at the sound's own pace
};

class AudioRun {
public:
    AudioRun(PlaybackContext& context, AudioSink& sink, const VoiceKit& voiceKit, FrameSource& source)
        : context_(context), sink_(sink), voiceKit_(voiceKit), source_(source),
          originMs_(source.facts().origin), durationMs_(source.facts().durationMs) {}

    // False when the voice decoder cannot be reset.
    bool resetDecoder() { return voiceKit_.reset(&decoderState_, kVoiceCodecImaAdpcm) == Outcome::Done; }

    void playFrames() {
        beginStep(SoundPhase::SettlingAfterSeek, "the run starts");
        while (context_.audioRuns()) {
            takeSeekRequest();
            const FrameRead read = source_.readAudioFrame(frameBuffer_);
            if (read.outcome != Outcome::Done) {
                // After the last audio frame every read gives none; waiting a
                // little between reads keeps the loop from burning a core
                // until stop or a seek brings frames back. What is queued is
                // all there is: the device plays it even when short. A frame
                // passed over is waited on alike.
                noteNoFrame(read);
                releaseDevice();
                wait(LoopWait::EmptyRead, context_.clock().tickMs(), kEmptyReadWaitMs, WatchSeeks::Yes);
                continue;
            }
            const std::uint32_t runMs = runTimeOf(read.timeStamp);
            if (runMs > durationMs_) return;
            std::int16_t samples = 0;
            if (!decodeFrame(samples)) continue;
            if (samples != 0 && sinkTellsQueue()) {
                playInStep(runMs, samples);
                continue;
            }
            // Pacing by the clock alone.
            sink_.writePcm(reinterpret_cast<const std::uint8_t*>(pcm_.data()), std::int32_t{samples} * 2);
            const std::uint32_t written = context_.clock().tickMs();
            if (samples == 0) continue;
            pace(written);
            if (context_.state() == PlayState::Paused) pause();
        }
    }

private:
    // Says why a read gave no frame: the end of the sound once, each frame
    // passed over as it comes.
    void noteNoFrame(const FrameRead& read) {
        if (read.outcome == Outcome::Damaged) {
            qCDebug(logging::sound, "the audio frame at %u ms could not be read: passed over", runTimeOf(read.timeStamp));
            soundEnded_ = false;
        } else if (!soundEnded_) {
            qCDebug(logging::sound, "the sound's frames end");
            soundEnded_ = true;
        }
    }

    // Milliseconds from the start of the recording's time line; a stamp
    // before it counts as its start.
    std::uint32_t runTimeOf(std::uint32_t timeStamp) const {
        return timeStamp > originMs_ ? timeStamp - originMs_ : 0;
    }

    void takeSeekRequest() {
        // A request posted while the seek runs stays pending for the next
        // turn. The decoder keeps its state: every frame carries its own
        // starting values. The sound starts at the first frame at or after
        // the place asked for, where the picture lands too.
        const std::optional<std::int32_t> request = context_.audioSeek().take();
        if (!request) return;
        qCDebug(logging::sound, "seek to %d ms", *request);
        // A place before the time line (Prev in its first tenth) moves nothing.
        if (*request >= 0) {
            // A seek that cannot move leaves the reader where it was, as before.
            (void)source_.seekToKeyFrameAtOrBefore(originMs_ + static_cast<std::uint32_t>(*request));
            soundEnded_ = false;
        }
        // The old place's sound still queued must not be heard.
        sink_.flush();
        beginStep(SoundPhase::SettlingAfterSeek, "a seek");
    }

    // Decodes the first bytes of the frame buffer from a zero-filled input
    // area; false when the decoder refuses the frame.
    bool decodeFrame(std::int16_t& samples) {
        std::fill(inputArea_.begin(), inputArea_.end(), std::uint8_t{0});
        std::copy_n(frameBuffer_.begin(), kVoiceFrameBytesDecoded, inputArea_.begin());
        samples = 0;
        return voiceKit_.decode(&decoderState_, reinterpret_cast<const VoiceFrame*>(inputArea_.data()), pcm_.data(),
                                &samples) == Outcome::Done;
    }

    // ---- Following the picture, with a sink that tells its queue ----

    // A sink without a queue to tell is paced by the clock alone.
    bool sinkTellsQueue() { return sink_.queuedSamples() >= 0; }

    bool inStep() const {
        return phase_ == SoundPhase::FollowingPicture || phase_ == SoundPhase::PlayingAlone;
    }

    // Writes the frame at its own time: after silence for a hole before
    // it, and when it is due, steering the pace of the sound so that what
    // is heard keeps to the picture; then waits until the device has room
    // for the next frame.
    void playInStep(double atMs, std::int16_t samples) {
        const double frameMs = samples / kVoiceSamplesPerStampMs;
        if (!fillHole(atMs)) return;
        if (!placeFrame(atMs, frameMs)) return;
        noteUnderrun(atMs);
        sink_.writePcm(reinterpret_cast<const std::uint8_t*>(pcm_.data()), std::int32_t{samples} * 2);
        writtenEndMs_ = atMs + frameMs;
        noteWritten();
        if (queuedMs() >= queueTargetMs()) releaseDevice();
        waitForRoom();
        if (context_.state() == PlayState::Paused) pause();
    }

    // Frames lost before this one (a hole in the sound): silence for their
    // time, a frame's length at a time, each paced and steered like a frame,
    // so that the next frame is heard at its own time. False when the run
    // ends or a seek is posted meanwhile.
    bool fillHole(double atMs) {
        while (inStep() && atMs - writtenEndMs_ >= kHoleMs) {
            if (!going()) return false;
            if (context_.state() == PlayState::Paused) {
                pause();
                continue;
            }
            const double silenceMs = std::min(atMs - writtenEndMs_, kAudioFramePacingMs * 1.0);
            const auto silent = static_cast<std::int32_t>(std::lround(silenceMs * kVoiceSamplesPerStampMs));
            if (!followPicture(silenceMs)) return true;  // out of step: the frame is placed anew
            sink_.writePcm(reinterpret_cast<const std::uint8_t*>(silence_.data()), silent * 2);
            writtenEndMs_ += silenceMs;
            noteWritten();
            if (queuedMs() >= queueTargetMs()) releaseDevice();
            waitForRoom();
        }
        return going();
    }

    bool going() const { return context_.audioRuns() && !context_.audioSeek().pending(); }

    // Transition to a phase that writes nothing yet: from here on the sound
    // starts over in step with the picture, after the start or a seek
    // (`SettlingAfterSeek`), or after a resume or an underrun that left it
    // too far from the picture (`WaitingForPicture`).
    void beginStep(SoundPhase waiting, const char* why) {
        qCDebug(logging::sound, "the sound waits to start in step: %s", why);
        phase_ = waiting;
        framesDropped_ = 0;
        stepSince_ = context_.clock().tickMs();
        // The device waits, silent, until a queue's worth is written, so
        // that the sound starts without a gap.
        sink_.pauseOutput();
        holding_ = true;
        lastWrite_.reset();
    }

    void releaseDevice() {
        if (!holding_) return;
        holding_ = false;
        sink_.resumeOutput();
    }

    // While in step: steers the pace by the offset between the sound heard
    // and the picture; false when they are too far apart and the sound has
    // been made to start over. Without a picture to follow the sound plays
    // on at its own pace.
    bool followPicture(double frameMs) {
        const std::optional<double> picture = pictureMs();
        if (!picture) {
            phase_ = SoundPhase::PlayingAlone;
            sink_.setPlaybackRatio(steering_.playAlone());
            return true;
        }
        const double offsetMs = heardMs() - *picture;
        if (phase_ == SoundPhase::PlayingAlone) {
            // The picture's time line appears (the first picture, or a run
            // whose pictures start late): a sound more than a frame off it
            // starts over in step at once rather than glide there for seconds.
            phase_ = SoundPhase::FollowingPicture;
            steering_.restart(stampRatio());
            if (std::abs(offsetMs) > kLateFrameMs) {
                qCDebug(logging::sound, "the picture appeared %+.0f ms off the sound playing alone", -offsetMs);
                startOver("the picture appeared");
                return false;
            }
        }
        sink_.setPlaybackRatio(steering_.steer(offsetMs, frameMs));
        // One late picture or wake-up moves the smoothed offset little;
        // only sound and picture drifting apart for good (a device that
        // stalled, a long underrun) ask for a jump.
        if (std::abs(steering_.smoothedOffsetMs()) <= kResyncOffsetMs) return true;
        qCDebug(logging::sound, "sound and picture %+.0f ms apart (smoothed), beyond %.0f ms",
                steering_.smoothedOffsetMs(), kResyncOffsetMs);
        startOver("sound and picture drifted apart");
        return false;
    }

    // Sound and picture too far apart: the sound starts over in step from
    // the frame at hand, dropping what is late as a seek would.
    void startOver(const char* why) {
        sink_.flush();
        beginStep(SoundPhase::WaitingForPicture, why);
    }

    // True when the frame at run time `atMs` is to be written now; false
    // when it is dropped (too late for the picture) or the loop must turn
    // to a seek or the end of the run.
    bool placeFrame(double atMs, double frameMs) {
        if (inStep() && followPicture(frameMs)) return true;
        while (going()) {
            if (context_.state() == PlayState::Paused) {
                pause();
                continue;
            }
            const std::uint32_t now = context_.clock().tickMs();
            const bool waitedEnough = now - stepSince_ >= kPictureWaitMs;  // unsigned: wraps safely
            // The video loop is still getting the run's first picture ready:
            // sound started now would run ahead of it and have to start
            // over, a gap just after it began.
            if (context_.timeLineComing() && !waitedEnough) {
                wait(LoopWait::AudioPacing, now, kAudioQueuePollMs, WatchSeeks::Yes);
                continue;
            }
            // Without a picture to follow (a run whose video loop gave up,
            // after the last picture) the sound plays at once, at its own pace.
            const std::optional<double> picture = pictureMs();
            if (!picture) {
                startInStep(atMs);
                return true;
            }
            if (phase_ == SoundPhase::SettlingAfterSeek && std::abs(atMs - *picture) > kPictureNearMs) {
                // After a seek the picture may still stand at the old place.
                if (!waitedEnough) {
                    wait(LoopWait::AudioPacing, now, kAudioQueuePollMs, WatchSeeks::Yes);
                    continue;
                }
                startInStep(atMs);  // the picture does not come: the sound plays on alone
                return true;
            }
            // When written now, the frame is heard after what is still queued.
            const double early = atMs - (*picture + queuedMs());
            if (early < -kLateFrameMs) {
                ++framesDropped_;
                return false;
            }
            if (early >= 1) {
                if (waitedEnough) {
                    startInStep(atMs);  // the picture does not come: the sound plays on alone
                    return true;
                }
                const auto ms = static_cast<std::uint32_t>(std::min<double>(early, kAudioQueuePollMs));
                wait(LoopWait::AudioPacing, now, ms, WatchSeeks::Yes);
                continue;
            }
            startInStep(atMs);
            return true;
        }
        return false;
    }

    // How much sound to keep queued ahead of what is heard.
    double queueTargetMs() {
        const std::uint32_t since = context_.clock().tickMs() - inStepSince_;  // unsigned: wraps safely
        return since < kAudioQueueStartSpanMs ? kAudioQueueStartMs : kAudioQueueTargetMs;
    }

    // Transition from waiting to writing, with the frame at run time `atMs`
    // as the first one written.
    void startInStep(double atMs) {
        phase_ = pictureMs() ? SoundPhase::FollowingPicture : SoundPhase::PlayingAlone;
        qCDebug(logging::sound, "the sound starts at %.0f ms %s, after %u ms and %d frames dropped as late", atMs,
                phase_ == SoundPhase::FollowingPicture ? "following the picture" : "alone, with no picture to follow",
                context_.clock().tickMs() - stepSince_, framesDropped_);
        inStepSince_ = context_.clock().tickMs();
        writtenEndMs_ = atMs;
        steering_.restart(stampRatio());
        sink_.setPlaybackRatio(steering_.ratio());
    }

    // Device samples per written sample when the device keeps the stamps' time.
    static double stampRatio() { return kStampPlaybackRatio; }

    // Waits until the device has taken enough that one more frame keeps
    // the queue short.
    void waitForRoom() {
        // The longest stretch of the wait in which the device took nothing.
        double lastQueuedMs = queuedMs();
        std::uint32_t lastFall = context_.clock().tickMs();
        std::uint32_t stillMs = 0;
        while (going() && context_.state() != PlayState::Paused && queuedMs() >= queueTargetMs()) {
            releaseDevice();
            wait(LoopWait::AudioPacing, context_.clock().tickMs(), kAudioQueuePollMs, WatchSeeks::Yes);
            const double queued = queuedMs();
            const std::uint32_t now = context_.clock().tickMs();
            if (queued < lastQueuedMs) {
                lastQueuedMs = queued;
                lastFall = now;
            }
            stillMs = std::max(stillMs, now - lastFall);  // unsigned: wraps safely
        }
        if (stillMs >= kDeviceStallMs) qCDebug(logging::sound, "the device stalled: it took nothing for %u ms", stillMs);
    }

    // The time since the last write was longer than what was queued after
    // it: the device, playing, ran dry meanwhile (an underrun), for about
    // the difference.
    void noteUnderrun(double atMs) {
        if (!lastWrite_ || !inStep() || holding_) return;
        const std::uint32_t since = context_.clock().tickMs() - lastWrite_->tick;  // unsigned: wraps safely
        const double dryMs = since - lastWrite_->queuedMs;
        if (dryMs >= kUnderrunMs)
            qCDebug(logging::sound, "an underrun: the device ran dry for about %.0f ms before the sound at %.0f ms",
                    dryMs, atMs);
    }
    // When the loop last wrote, and what was queued after it.
    void noteWritten() { lastWrite_ = WriteMark{context_.clock().tickMs(), queuedMs()}; }

    // Stamp time still queued ahead of the device.
    double queuedMs() { return std::max(0, sink_.queuedSamples()) / kVoiceSamplesPerStampMs; }
    // The run time being heard: the end of what was written, less what is queued.
    double heardMs() { return writtenEndMs_ - queuedMs(); }

    // The run time of the picture on show, moved on by the time since it
    // was shown (at most one frame; not while paused); none while there is
    // no picture time line to follow: before the video loop opens it and
    // after its pictures end.
    std::optional<double> pictureMs() {
        const std::optional<PicturePoint> shown = context_.pictureTimeLine().current();
        const PlayState state = context_.state();
        if (!shown || state == PlayState::Stopped) return std::nullopt;
        if (state == PlayState::Paused) return shown->positionMs;
        const std::uint32_t since = context_.clock().tickMs() - shown->tickMs;  // unsigned: wraps safely
        return shown->positionMs + static_cast<double>(std::min(since, kPictureFrameMs));
    }

    // ---- Pacing by the clock alone ----

    // The rest of about 40 ms counted from the write.
    void pace(std::uint32_t written) {
        const std::uint32_t now = context_.clock().tickMs();
        const std::uint32_t elapsed = now - written;  // unsigned: wraps safely
        if (elapsed < kAudioFramePacingMs)
            wait(LoopWait::AudioPacing, now, kAudioFramePacingMs - elapsed, WatchSeeks::Yes);
    }

    // Holds the device and looks at the state every 40 ms until it leaves
    // Paused or the run ends; then lets the device go on where it stood.
    void pause() {
        sink_.pauseOutput();
        lastWrite_.reset();  // a held device does not run dry
        while (context_.state() == PlayState::Paused && context_.audioRuns())
            wait(LoopWait::Pause, context_.clock().tickMs(), kPauseIntervalMs, WatchSeeks::No);
        if (!context_.audioRuns()) return;
        // A seek posted while paused: the device stays silent until the
        // seek has dropped the old place's sound.
        if (context_.audioSeek().pending()) return;
        if (!holding_) sink_.resumeOutput();
        // The picture goes on from where it paused too; a sound far from it
        // starts over in step.
        const std::optional<double> picture = pictureMs();
        if (inStep() && picture && std::abs(heardMs() - *picture) > kResyncOffsetMs) {
            qCDebug(logging::sound, "resumed %+.0f ms off the picture", heardMs() - *picture);
            startOver("a resume far from the picture");
        }
    }

    // The wait ends early when the run flag drops, a seek is posted (when
    // it watches seeks) or the state changes.
    enum class WatchSeeks { No, Yes };
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, WatchSeeks seeks) {
        const WaitCutShort cutShort = context_.audioWaitCutShort(seeks == WatchSeeks::Yes, context_.state());
        context_.clock().wait(kind, fromTick, ms, context_.waker(), cutShort);
    }

    PlaybackContext& context_;
    AudioSink& sink_;
    const VoiceKit& voiceKit_;
    FrameSource& source_;
    std::uint32_t originMs_;  // where the recording's time line starts
    std::uint32_t durationMs_;
    std::array<std::uint8_t, kAudioFrameBufferSize> frameBuffer_{};
    alignas(VoiceFrame) std::array<std::uint8_t, kVoiceInputAreaSize> inputArea_{};
    std::array<std::int16_t, kPcmBufferSamples> pcm_{};
    const std::array<std::int16_t, kPcmBufferSamples> silence_{};
    VoiceDecoderState decoderState_{};
    // Following the picture.
    SoundPhase phase_ = SoundPhase::SettlingAfterSeek;
    // The device is held, silent, from the start of a step until a queue's
    // worth is written; this spans the waiting phases and the first frames
    // in step, so it is kept beside the phase rather than in it.
    bool holding_ = false;
    std::uint32_t stepSince_ = 0;
    int framesDropped_ = 0;  // frames dropped as late since the step began
    std::uint32_t inStepSince_ = 0;
    double writtenEndMs_ = 0;  // run time at the end of what was written
    SoundSteering steering_;
    bool soundEnded_ = false;  // the reader has said that the frames end (logged once)
    // When the loop last wrote in step, and what was queued after it; none
    // since the device was last held.
    struct WriteMark {
        std::uint32_t tick;
        double queuedMs;
    };
    std::optional<WriteMark> lastWrite_;
};

bool playsSound(const FrameSource& source) { return source.facts().hasSound && source.facts().hasVideo; }

}  // namespace

void AudioLoop::run(PlaybackContext& context, const RunRecordings& recordings) {
    sink_.open();
    sink_.setFormat(kPcmBitsPerSample, kPcmSampleRate);
    std::unique_ptr<FrameSource> source = openFrameSource(recordings);
    // A recording that cannot be opened is told by the video loop of the
    // same run, which opens it too: one failure, one box.
    if (source == nullptr || !playsSound(*source)) {
        sink_.close();
        return;
    }
    AudioRun run(context, sink_, voiceKit_, *source);
    if (!run.resetDecoder()) {
        sink_.close();
        return;
    }
    sink_.start();

    run.playFrames();

    source.reset();  // the recording is closed before the output stops
    sink_.stop();
    sink_.close();
}

}  // namespace halvera::playback
