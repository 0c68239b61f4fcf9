// Where the audio loop sends its sound: the six operations of the player's
// audio output, always called in this order within a run, on the audio
// loop's thread: open, setFormat, start, writePcm per decoded frame, stop,
// close. The loop looks at no result of those, so none is passed back.
//
// Between start and stop the loop also steers the sound's timing, on the
// same thread: how far ahead of the device it is, how fast the written
// sound is to be played, and holding, resuming and dropping what is queued.
// A sink that cannot tell its queue answers -1, and the loop then paces its
// writes by the clock alone.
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

    // Samples of the written sound (as written, before any change of pace)
    // that the device has not played yet; -1 when the sink cannot tell.
    virtual std::int32_t queuedSamples() { return -1; }
    // Device samples played per written sample from the next write on:
    // slightly above 1 plays the sound slower, below 1 faster.
    virtual void setPlaybackRatio(double) {}
    // Holds the device where it is, silent, and lets it go on again.
    virtual void pauseOutput() {}
    virtual void resumeOutput() {}
    // Drops everything written and not yet played.
    virtual void flush() {}
};

}  // namespace halvera::playback
