#include "audio_loop.h"

#include <custommp4.h>

#include <algorithm>
#include <array>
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
        while (context_.audioRunFlag.load() != 0) {
            takeSeekRequest();
            std::uint32_t timeStamp = 0;
            std::uint32_t delta = 0;
            const std::uint32_t bytes =
                custommp4_read_audio_frame(file_, frameBuffer_.data(), kAudioFrameBufferSize, &timeStamp, &delta);
            if (bytes == 0) {
                // After the last audio frame every read gives none; waiting a
                // little between reads keeps the loop from burning a core
                // until stop or a seek brings frames back.
                wait(LoopWait::EmptyRead, context_.clock().tickMs(), kEmptyReadWaitMs, &context_.audioSeekRequest);
                continue;
            }
            if (timeStamp > durationMs_) return;
            std::int16_t samples = 0;
            if (!decodeFrame(samples)) continue;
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
        if (request != 0) custommp4_seek_to_time_stamp(file_, request == 1 ? 0u : static_cast<std::uint32_t>(request));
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

    // The rest of about 40 ms counted from the write.
    void pace(std::uint32_t written) {
        const std::uint32_t now = context_.clock().tickMs();
        const std::uint32_t elapsed = now - written;  // unsigned: wraps safely
        if (elapsed < kAudioFramePacingMs)
            wait(LoopWait::AudioPacing, now, kAudioFramePacingMs - elapsed, &context_.audioSeekRequest);
    }

    // Looks at the state every 40 ms until it leaves Paused or the run ends.
    void pause() {
        while (context_.playState.load() == PlayState::Paused && context_.audioRunFlag.load() != 0)
            wait(LoopWait::Pause, context_.clock().tickMs(), kPauseIntervalMs, nullptr);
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
