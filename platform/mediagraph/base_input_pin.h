// An input pin that receives media samples; it offers an allocator of its
// own and refuses samples while its filter is stopped or it is flushing.
#pragma once

#include <atomic>

#include "platform/mediagraph/base_pin.h"
#include "platform/mediagraph/sample_interfaces.h"

namespace halvera::mediagraph {

class BaseInputPin : public BasePin, public IMemInputPin {
public:
    BaseInputPin(BaseFilter* filter, std::recursive_mutex& lock, const char* name);
    ~BaseInputPin() override;

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    HRESULT BreakConnect() override;
    // Decommits the allocator, which wakes every wait for a buffer upstream.
    HRESULT Inactive() override;

    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

    // IMemInputPin
    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT NotifyAllocator(IMemAllocator* allocator, bool readOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    // VFW_E_WRONG_STATE while stopped, S_FALSE while flushing, else S_OK;
    // pins that take samples extend it.
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveCanBlock() override;

    bool isFlushing() const { return flushing_.load(); }
    IMemAllocator* allocator() const { return allocator_; }

private:
    IMemAllocator* allocator_ = nullptr;  // referenced
    std::atomic<bool> flushing_{false};
};

}  // namespace halvera::mediagraph
