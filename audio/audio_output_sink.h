// The player's audio output as the audio loop's sink: the six operations
// pass straight to AudioOutput. The loop looks at no result; a start that
// fails (no device) is said here once, in halvera.sound, and the run plays
// silently.
// The written sound is played at the pace the loop asks for, changed by
// resampling, and the queue is told in samples as written.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/audio_output.h"
#include "audio/pcm_resampler.h"
#include "playback/audio_sink.h"

namespace halvera::audio {

class AudioOutputSink final : public playback::AudioSink {
public:
    // The output must outlive the sink.
    explicit AudioOutputSink(AudioOutput& output) : output_(output) {}

    void open() override { output_.open(); }
    void setFormat(std::int16_t bitsPerSample, std::int32_t sampleRate) override {
        output_.setFormat(bitsPerSample, sampleRate);
    }
    void start() override;
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override;
    void stop() override { output_.stop(); }
    void close() override { output_.close(); }

    std::int32_t queuedSamples() override;
    void setPlaybackRatio(double ratio) override {
        resampler_.setRatio(ratio);
        resampling_ = true;
    }
    void pauseOutput() override { output_.pause(); }
    void resumeOutput() override { output_.resume(); }
    void flush() override {
        output_.flush();
        resampler_.reset();
    }

private:
    AudioOutput& output_;
    PcmResampler resampler_;
    bool resampling_ = false;  // from the first ratio the loop sets
    std::vector<std::int16_t> written_;
    std::vector<std::int16_t> resampled_;
};

}  // namespace halvera::audio
