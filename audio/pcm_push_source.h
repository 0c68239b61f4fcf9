// The system's own source filter: a live capture source with one output
// pin, "Audio Output", through which every run of PCM bytes pushed into it
// goes downstream as one untimed media sample.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/pcm_output_pin.h"
#include "platform/mediagraph/base_filter.h"
#include "platform/mediagraph/persist_stream.h"

namespace halvera::audio {

class PcmPushSource : public mg::BaseFilter, public mg::PersistStream, public mg::IAMFilterMiscFlags {
public:
    static constexpr mg::CLSID classId{0x3114CFB1, 0x8D94, 0x437E, {0x8E, 0xBF, 0x7D, 0x20, 0x26, 0xC4, 0x5A, 0x63}};

    // Starts with no reference; `result` receives S_OK, or E_OUTOFMEMORY
    // when the pin cannot be made (the filter then shows no pin).
    explicit PcmPushSource(mg::HRESULT* result);
    // Stops the filter if it is not stopped, then destroys the pin.
    ~PcmPushSource() override;

    MEDIAGRAPH_DECLARE_IUNKNOWN
    mg::HRESULT NonDelegatingQueryInterface(const mg::IID& iid, void** object) override;

    int GetPinCount() override;
    mg::BasePin* GetPin(int n) override;

    mg::HRESULT GetClassID(mg::CLSID* classId) override;
    // Makes the pin inactive (result not used), then Stopped; S_OK.
    mg::HRESULT Stop() override;
    // From Stopped: E_FAIL without a connected pin, else the pin's Active.
    // Any result but S_OK stops the filter again.
    mg::HRESULT Pause() override;
    mg::HRESULT Run(mg::REFERENCE_TIME start) override;
    // VFW_S_CANT_CUE while paused: a live source cannot cue data.
    mg::HRESULT GetState(uint32_t timeoutMs, mg::FILTER_STATE* state) override;
    mg::ULONG GetMiscFlags() override;

    // 1 when there is no pin or it is connected (nothing changes); otherwise
    // the format of the next connection is set and the result is 0.
    virtual int32_t setFormat(uint16_t bitsPerSample, uint32_t sampleRate);
    // Delivers the first min(count, 16384) bytes as one sample without time
    // stamps, on the caller's thread; waits while every buffer is out.
    // E_FAIL when the pin is missing or unconnected or the filter stopped;
    // E_INVALIDARG for a negative count; E_POINTER for no bytes but a count.
    virtual mg::HRESULT pushPcm(const uint8_t* bytes, int32_t count);

    PcmOutputPin* outputPin() const { return pinCount_ > 0 ? pin_.get() : nullptr; }

private:
    std::recursive_mutex filterLock_;
    int32_t pinCount_ = 0;
    std::unique_ptr<PcmOutputPin> pin_;
};

}  // namespace halvera::audio
