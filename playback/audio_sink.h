// Where the audio loop sends its sound: the six operations of the player's
// audio output, always called in this order within a run, on the audio
// loop's thread: open, setFormat, start, writePcm per decoded frame, stop,
// close. The loop looks at no result, so none is passed back.
#pragma once

#include <cstdint>

namespace halvera::playback {

class AudioSink {
public:
    virtual ~AudioSink() = default;

    virtual void open() = 0;
    virtual void setFormat(std::int16_t bitsPerSample, std::int32_t sampleRate) = 0;
    virtual void start() = 0;
    virtual void writePcm(const std::uint8_t* bytes, std::int32_t count) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
};

}  // namespace halvera::playback
