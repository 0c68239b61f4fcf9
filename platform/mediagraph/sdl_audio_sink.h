// One SDL audio device fed through SDL's own queue, kept short so that a
// writer waits for the device instead of piling sound up.
#pragma once

#include <cstdint>

#include "mediagraph/media_type.h"

namespace halvera::mediagraph {

class SdlAudioSink {
public:
    // Starts SDL's audio part; false when no audio driver can start.
    static bool startAudio();
    // Ends one startAudio that returned true.
    static void stopAudio();

    SdlAudioSink() = default;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;
    ~SdlAudioSink();

    // Opens the default device for PCM of `wave`, paused. False when no
    // device can be opened for it.
    bool open(const WAVEFORMATEX& wave);
    void close();
    bool isOpen() const { return device_ != 0; }

    void play();
    void pause();
    // Drops what is queued and not yet played.
    void clear();

    // Bytes queued and not yet taken by the device.
    uint32_t queuedBytes() const;
    // The queue counts as full from this many bytes on: a quarter of a second.
    uint32_t queueLimit() const { return queueLimit_; }
    bool queue(const uint8_t* bytes, uint32_t count);

private:
    uint32_t device_ = 0;
    uint32_t queueLimit_ = 0;
};

}  // namespace halvera::mediagraph
