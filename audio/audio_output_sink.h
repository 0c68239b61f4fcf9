// The player's audio output as the audio loop's sink: each operation passes
// straight to AudioOutput, whose results the loop does not look at.
#pragma once

#include <cstdint>

#include "audio/audio_output.h"
#include "audio_sink.h"

namespace halvera::audio {

class AudioOutputSink final : public playback::AudioSink {
public:
    // The output must outlive the sink.
    explicit AudioOutputSink(AudioOutput& output) : output_(output) {}

    void open() override { output_.open(); }
    void setFormat(std::int16_t bitsPerSample, std::int32_t sampleRate) override {
        output_.setFormat(bitsPerSample, sampleRate);
    }
    void start() override { output_.start(); }
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override { output_.writePcm(bytes, count); }
    void stop() override { output_.stop(); }
    void close() override { output_.close(); }

private:
    AudioOutput& output_;
};

}  // namespace halvera::audio
