// An output pin that delivers media samples from an allocator agreed with
// the input pin it connects to.
#pragma once

#include "platform/mediagraph/base_pin.h"
#include "platform/mediagraph/sample_interfaces.h"

namespace halvera::mediagraph {

class BaseOutputPin : public BasePin {
public:
    BaseOutputPin(BaseFilter* filter, std::recursive_mutex& lock, const char* name);
    ~BaseOutputPin() override;

    // Sets the allocator's properties for this connection.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* receivePin) override;

    // Commits the allocator.
    HRESULT Active() override;
    // Decommits the allocator, which wakes every wait for a buffer.
    HRESULT Inactive() override;

    // A buffer from the allocator; waits while every buffer is out.
    virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, const REFERENCE_TIME* start,
                                      const REFERENCE_TIME* end, uint32_t flags);
    virtual HRESULT Deliver(IMediaSample* sample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // An output pin receives no stream notifications.
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

    IMemAllocator* allocator() const { return allocator_; }
    IMemInputPin* inputPin() const { return inputPin_; }

private:
    HRESULT decideAllocator(IMemInputPin* inputPin);
    HRESULT tryAllocator(IMemInputPin* inputPin, IMemAllocator* allocator, ALLOCATOR_PROPERTIES request);

    IMemAllocator* allocator_ = nullptr;  // referenced while connected
    IMemInputPin* inputPin_ = nullptr;    // referenced while connected
};

}  // namespace halvera::mediagraph
