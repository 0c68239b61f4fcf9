// An audio sink that passes every call on to another one. Sinks that watch
// what the audio loop does (in the benches and tests) derive from it and
// override only the calls they note, passing them on too.
#pragma once

#include <cstdint>

#include "playback/audio_sink.h"

namespace halvera::playback {

class ForwardingAudioSink : public AudioSink {
public:
    // `inner` must outlive this sink.
    explicit ForwardingAudioSink(AudioSink& inner) : inner_(inner) {}

    void open() override { inner_.open(); }
    void setFormat(std::int16_t bitsPerSample, std::int32_t sampleRate) override {
        inner_.setFormat(bitsPerSample, sampleRate);
    }
    void start() override { inner_.start(); }
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override { inner_.writePcm(bytes, count); }
    void stop() override { inner_.stop(); }
    void close() override { inner_.close(); }
    std::int32_t queuedSamples() override { return inner_.queuedSamples(); }
    void setPlaybackRatio(double ratio) override { inner_.setPlaybackRatio(ratio); }
    void pauseOutput() override { inner_.pauseOutput(); }
    void resumeOutput() override { inner_.resumeOutput(); }
    void flush() override { inner_.flush(); }

private:
    AudioSink& inner_;
};

}  // namespace halvera::playback
