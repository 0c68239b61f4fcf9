// One SDL audio device fed through SDL's own queue. The writer keeps the
// queue short by watching it; the sink only refuses sound beyond a hard
// limit. Nothing here waits without limit on a device that does not answer:
// starting SDL's audio part, opening and closing the device all run on one
// device thread, and the caller waits for them only so long. A device that
// keeps that thread busy for half a second leaves the runs after it silent,
// without waiting, until it answers; it never holds more than that one
// thread, and it never piles up one unclosed device per run.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/mediagraph/device_buffer_clock.h"
#include "platform/mediagraph/media_type.h"

namespace halvera::mediagraph {

class SdlAudioSink {
public:
    // How long a caller waits for the device thread. A healthy device opens
    // in a few milliseconds and closes in about 70-105 ms (SDL's thread
    // sleeps two buffers after its last one); a device that takes longer is
    // left to the device thread and the caller goes on without it. Stop
    // waits for these through the audio loop, so they stay well under a
    // second.
    static constexpr int openAnswerLimitMs = 400;
    static constexpr int closeAnswerLimitMs = 250;

    // Starts SDL's audio part; false when no audio driver can start in
    // time, or at once while a device that does not answer holds the
    // device thread.
    static bool startAudio();
    // Ends one startAudio that returned true; never waits: the end runs on
    // the device thread after whatever is still to be closed there.
    static void stopAudio();

    // For the tests: true while the device thread exists; the number of
    // threads the device part has started, and of closes whose caller
    // stopped waiting, so far.
    static bool deviceThreadRunning();
    static uint64_t deviceThreadsStarted();
    static uint64_t closesLeftBehind();

    SdlAudioSink() = default;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;
    ~SdlAudioSink();

    // Opens the default device for PCM of `wave`, paused. False when no
    // device can be opened for it, when the device does not answer within
    // openAnswerLimitMs (it is closed again once it does), or at once while
    // an earlier open or close has gone unanswered for half a second.
    bool open(const WAVEFORMATEX& wave);
    // Closes the device, waiting at most closeAnswerLimitMs; a device that
    // takes longer finishes closing on the device thread.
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
    // Bytes queued or taken by the device and not yet heard, to the
    // nearest look at the queue (see DeviceBufferClock); 0 without a device.
    uint32_t unheardBytes();

private:
    uint32_t device_ = 0;
    uint32_t queueLimit_ = 0;
    uint32_t deviceBufferBytes_ = 0;
    // Held while the queue changes or is looked at together with the clock.
    std::mutex queueMutex_;
    DeviceBufferClock bufferClock_;
};

}  // namespace halvera::mediagraph
