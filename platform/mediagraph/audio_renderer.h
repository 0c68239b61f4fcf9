// The default audio renderer: one input pin that takes PCM and plays it on
// the default SDL audio device. Its Receive never waits: the sound goes
// into SDL's queue at once, so that upstream needs no thread of its own and
// a device that stops taking sound can hold nobody up. The writer keeps the
// queue short by watching queuedBytes; sound beyond two seconds of queue is
// refused.
#pragma once

#include <memory>
#include <mutex>

#include "platform/mediagraph/base_filter.h"
#include "platform/mediagraph/base_input_pin.h"
#include "platform/mediagraph/renderer_statistics.h"
#include "platform/mediagraph/sdl_audio_sink.h"

namespace halvera::mediagraph {

class DefaultAudioRenderer;

class AudioRendererInputPin final : public BaseInputPin {
public:
    AudioRendererInputPin(DefaultAudioRenderer* renderer, std::recursive_mutex& lock);

    // PCM in a wave format block: 1 or 2 channels of 8 or 16 bits.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    // Opens the audio device; VFW_E_NO_AUDIO_HARDWARE when it cannot be had
    // or does not answer in time.
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Receive(IMediaSample* sample) override;
    // S_FALSE: Receive never waits.
    HRESULT ReceiveCanBlock() override { return S_FALSE; }
    HRESULT BeginFlush() override;

private:
    DefaultAudioRenderer* renderer_;
};

class DefaultAudioRenderer final : public BaseFilter, public IAMFilterMiscFlags, public IAudioRendererStatistics {
public:
    static constexpr const char* pinName = "Audio Input pin (rendered)";

    // A new renderer with one reference; VFW_E_NO_AUDIO_HARDWARE when SDL
    // has no audio driver that starts, or while a device that has not
    // answered holds the sound driver.
    static HRESULT create(DefaultAudioRenderer** renderer);

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int n) override;

    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;

    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // IAudioRendererStatistics.
    HRESULT GetQueuedBytes(uint32_t* bytes) override;
    HRESULT Flush() override;

    // Bytes waiting in SDL's queue.
    uint32_t queuedBytes() const { return sink_.queuedBytes(); }
    // Bytes the device takes from the queue at a time and then plays out.
    uint32_t deviceBufferBytes() const { return sink_.deviceBufferBytes(); }
    // True while connected to an open device.
    bool hasDevice() const { return sink_.isOpen(); }

private:
    friend class AudioRendererInputPin;

    DefaultAudioRenderer();
    ~DefaultAudioRenderer() override;

    bool openDevice(const WAVEFORMATEX& wave);
    void closeDevice();
    // Queues the bytes; S_FALSE when the renderer is stopped or flushing,
    // or when the queue already holds two seconds of sound (the bytes are dropped).
    HRESULT render(const uint8_t* bytes, uint32_t count);

    std::recursive_mutex filterLock_;
    std::unique_ptr<AudioRendererInputPin> pin_;
    SdlAudioSink sink_;
};

}  // namespace halvera::mediagraph
