// One SDL audio device fed through SDL's own queue. The writer keeps the
// queue short by watching it; the sink only refuses sound beyond a hard
// limit. Nothing here waits on a device that has stopped taking sound:
// closing such a device is left to a thread of its own.
#pragma once

#include <cstdint>

#include "mediagraph/media_type.h"

namespace halvera::mediagraph {

class SdlAudioSink {
public:
    // Starts SDL's audio part; false when no audio driver can start.
    static bool startAudio();
    // Ends one startAudio that returned true; while a stalled device is
    // still closing, the end comes after that close, on the closing thread.
    static void stopAudio();

    SdlAudioSink() = default;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;
    ~SdlAudioSink();

    // Opens the default device for PCM of `wave`, paused. False when no
    // device can be opened for it.
    bool open(const WAVEFORMATEX& wave);
    // Closes the device. A device whose driver does not answer within a
    // few tens of milliseconds (it sleeps inside a stalled write) is closed
    // by a thread left behind, so that close returns at once.
    void close();
    bool isOpen() const { return device_ != 0; }

    void play();
    void pause();
    // Drops what is queued and not yet played.
    void clear();

    // Bytes queued and not yet taken by the device.
    uint32_t queuedBytes() const;
    // The queue counts as full from this many bytes on: two seconds, far
    // beyond what a writer that watches the queue keeps.
    uint32_t queueLimit() const { return queueLimit_; }
    bool queue(const uint8_t* bytes, uint32_t count);
    // Bytes the device takes at a time from the queue.
    uint32_t deviceBufferBytes() const { return deviceBufferBytes_; }

private:
    uint32_t device_ = 0;
    uint32_t queueLimit_ = 0;
    uint32_t deviceBufferBytes_ = 0;
};

}  // namespace halvera::mediagraph
