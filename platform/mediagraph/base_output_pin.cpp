/*
 * Connects to an input pin's IMemInputPin, settles on an allocator with it and then passes buffers
 * and samples through the two. CheckConnect obtains the interface, CompleteConnect uses it to
 * choose the allocator, and BreakConnect gives both up. Active and Inactive commit and decommit
 * that allocator as the filter leaves and enters Stopped. Samples go through IMemInputPin, whereas
 * end of stream, flushes and segments go to the connected IPin.
 */
#include "platform/mediagraph/base_output_pin.h"

#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/mem_allocator.h"

namespace halvera::mediagraph {

BaseOutputPin::BaseOutputPin(BaseFilter* filter, std::recursive_mutex& lock, const char* name)
    : BasePin(filter, lock, name, PINDIR_OUTPUT) {}

BaseOutputPin::~BaseOutputPin() {
    if (allocator_ != nullptr) allocator_->Release();
    if (inputPin_ != nullptr) inputPin_->Release();
}

HRESULT BaseOutputPin::CheckConnect(IPin* pin) {
    // The direction test comes first, so another output pin is refused before it is asked for
    // IMemInputPin.
    HRESULT hr = BasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    IMemInputPin* inputPin = nullptr;
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&inputPin));
    if (FAILED(hr)) return E_NOINTERFACE;
    if (inputPin_ != nullptr) inputPin_->Release();
    // QueryInterface already added the reference that inputPin_ now owns, so no AddRef follows.
    inputPin_ = inputPin;
    return S_OK;
}

HRESULT BaseOutputPin::BreakConnect() {
    // Also runs after a failed attempt, when either member may still be null.
    if (allocator_ != nullptr) {
        allocator_->Decommit();
        allocator_->Release();
        allocator_ = nullptr;
    }
    if (inputPin_ != nullptr) {
        inputPin_->Release();
        inputPin_ = nullptr;
    }
    return S_OK;
}

HRESULT BaseOutputPin::CompleteConnect(IPin*) { return decideAllocator(inputPin_); }

HRESULT BaseOutputPin::decideAllocator(IMemInputPin* inputPin) {
    if (inputPin == nullptr) return E_POINTER;
    ALLOCATOR_PROPERTIES request;
    // The result is not needed: a pin without requirements, such as BaseInputPin with its
    // E_NOTIMPL, can still connect.
    inputPin->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0) request.cbAlign = 1;

    // The input pin's own allocator first, then one of ours.
    ComPtr<IMemAllocator> offered;
    HRESULT hr = inputPin->GetAllocator(offered.put());
    if (SUCCEEDED(hr) && offered) {
        // A failure from either DecideBufferSize or NotifyAllocator leads on to an allocator of
        // our own.
        hr = tryAllocator(inputPin, offered.get(), request);
        if (SUCCEEDED(hr)) return hr;
    }
    ComPtr<IMemAllocator> own(new MemAllocator);
    return tryAllocator(inputPin, own.get(), request);
}

HRESULT BaseOutputPin::tryAllocator(IMemInputPin* inputPin, IMemAllocator* allocator,
                                    ALLOCATOR_PROPERTIES request) {
    // The request is a copy, so what DecideBufferSize changes for a refused allocator does not
    // carry over to the next attempt.
    HRESULT hr = DecideBufferSize(allocator, &request);
    if (SUCCEEDED(hr)) hr = inputPin->NotifyAllocator(allocator, false);
    if (FAILED(hr)) return hr;
    // The member changes only after both sides agree, and the new reference comes before the old
    // release in case both are one allocator.
    allocator->AddRef();
    if (allocator_ != nullptr) allocator_->Release();
    allocator_ = allocator;
    return S_OK;
}

HRESULT BaseOutputPin::Active() {
    // BaseFilter::Pause passes this failure on and the filter stays Stopped.
    if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
    return allocator_->Commit();
}

HRESULT BaseOutputPin::Inactive() {
    if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
    return allocator_->Decommit();
}

HRESULT BaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, const REFERENCE_TIME* start,
                                         const REFERENCE_TIME* end, uint32_t flags) {
    if (allocator_ == nullptr) return E_NOINTERFACE;
    return allocator_->GetBuffer(sample, start, end, flags);
}

HRESULT BaseOutputPin::Deliver(IMediaSample* sample) {
    if (inputPin_ == nullptr) return VFW_E_NOT_CONNECTED;
    return inputPin_->Receive(sample);
}

HRESULT BaseOutputPin::DeliverEndOfStream() {
    IPin* partner = connected();
    return partner == nullptr ? VFW_E_NOT_CONNECTED : partner->EndOfStream();
}

HRESULT BaseOutputPin::DeliverBeginFlush() {
    IPin* partner = connected();
    return partner == nullptr ? VFW_E_NOT_CONNECTED : partner->BeginFlush();
}

HRESULT BaseOutputPin::DeliverEndFlush() {
    IPin* partner = connected();
    return partner == nullptr ? VFW_E_NOT_CONNECTED : partner->EndFlush();
}

HRESULT BaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    IPin* partner = connected();
    return partner == nullptr ? VFW_E_NOT_CONNECTED : partner->NewSegment(start, stop, rate);
}

HRESULT BaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

HRESULT BaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

HRESULT BaseOutputPin::EndFlush() { return E_UNEXPECTED; }

}  // namespace halvera::mediagraph
