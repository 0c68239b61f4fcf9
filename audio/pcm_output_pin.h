// The "Audio Output" pin of the PCM push source: offers mono PCM (16-bit,
// 8000 Hz unless changed before connection), asks for 75 buffers of 16384
// bytes, and hands each sample downstream through an output queue. Towards
// the graph it is a capture pin with push-source capabilities.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/mediagraph/base_output_pin.h"
#include "platform/mediagraph/output_queue.h"
#include "platform/mediagraph/push_source_interfaces.h"

namespace halvera::audio {

namespace mg = halvera::mediagraph;

class PcmPushSource;

class PcmOutputPin final : public mg::BaseOutputPin, public mg::IAMPushSource, public mg::IKsPropertySet {
public:
    static constexpr const char* pinName = "Audio Output";
    static constexpr int32_t bufferCount = 75;
    static constexpr int32_t bufferBytes = 16384;
    static constexpr uint16_t defaultBitsPerSample = 16;
    static constexpr uint32_t defaultSampleRate = 8000;
    // How the output queue is set up when the pin becomes active.
    static constexpr mg::OutputQueueSettings outputQueueSettings{
        .automatic = true, .queue = false, .batchSize = 1, .exactBatch = false,
        .listNodeCache = 10, .flushingOptimisation = false};

    PcmOutputPin(PcmPushSource* filter, std::recursive_mutex& lock, const char* name);
    ~PcmOutputPin() override;

    MEDIAGRAPH_DECLARE_IUNKNOWN
    mg::HRESULT NonDelegatingQueryInterface(const mg::IID& iid, void** object) override;

    // Makes the output queue on the connected input pin, then commits the allocator.
    mg::HRESULT Active() override;
    // Deletes the output queue, then decommits the allocator.
    mg::HRESULT Inactive() override;
    // S_OK for any audio major type, S_FALSE otherwise.
    mg::HRESULT CheckMediaType(const mg::AM_MEDIA_TYPE* type) override;
    mg::HRESULT GetMediaType(int position, mg::AM_MEDIA_TYPE* type) override;
    mg::HRESULT DecideBufferSize(mg::IMemAllocator* allocator, mg::ALLOCATOR_PROPERTIES* request) override;
    // Takes a reference for the queue; S_OK without delivering when there is no queue.
    mg::HRESULT Deliver(mg::IMediaSample* sample) override;
    mg::HRESULT DeliverEndOfStream() override;
    mg::HRESULT DeliverBeginFlush() override;
    mg::HRESULT DeliverEndFlush() override;
    mg::HRESULT DeliverNewSegment(mg::REFERENCE_TIME start, mg::REFERENCE_TIME stop, double rate) override;

    // IQualityControl: quality messages are ignored.
    mg::HRESULT Notify(mg::IBaseFilter* sender, mg::Quality quality) override;
    // IAMLatency and IAMPushSource
    mg::HRESULT GetLatency(mg::REFERENCE_TIME* latency) override;
    mg::HRESULT GetPushSourceFlags(mg::ULONG* flags) override;
    mg::HRESULT SetPushSourceFlags(mg::ULONG flags) override;
    mg::HRESULT SetStreamOffset(mg::REFERENCE_TIME offset) override;
    mg::HRESULT GetStreamOffset(mg::REFERENCE_TIME* offset) override;
    mg::HRESULT GetMaxStreamOffset(mg::REFERENCE_TIME* maxOffset) override;
    mg::HRESULT SetMaxStreamOffset(mg::REFERENCE_TIME maxOffset) override;
    // IKsPropertySet: only the pin category can be read, and it is capture.
    mg::HRESULT Set(const mg::GUID& set, mg::ULONG id, void* instance, mg::ULONG instanceLength, void* data,
                    mg::ULONG dataLength) override;
    mg::HRESULT Get(const mg::GUID& set, mg::ULONG id, void* instance, mg::ULONG instanceLength, void* data,
                    mg::ULONG dataLength, mg::ULONG* returned) override;
    mg::HRESULT QuerySupported(const mg::GUID& set, mg::ULONG id, mg::ULONG* support) override;

    uint16_t bitsPerSample = defaultBitsPerSample;
    uint32_t sampleRate = defaultSampleRate;

    bool hasOutputQueue() const { return outputQueue_ != nullptr; }
    const mg::OutputQueue* outputQueue() const { return outputQueue_.get(); }

private:
    std::unique_ptr<mg::OutputQueue> outputQueue_;  // only while active and connected
};

}  // namespace halvera::audio
