/*
 * Keeps the allocator a connection uses and decides whether a sample may come in. The allocator is
 * made on demand by GetAllocator or set by NotifyAllocator, and given up in BreakConnect. The
 * flushing flag is atomic, so Receive tests it without the pin lock.
 */
#include "platform/mediagraph/base_input_pin.h"

#include "platform/mediagraph/mem_allocator.h"

namespace halvera::mediagraph {

BaseInputPin::BaseInputPin(BaseFilter* filter, std::recursive_mutex& lock, const char* name)
    : BasePin(filter, lock, name, PINDIR_INPUT) {}

BaseInputPin::~BaseInputPin() {
    if (allocator_ != nullptr) allocator_->Release();
}

HRESULT BaseInputPin::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
    return BasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT BaseInputPin::BreakConnect() {
    std::lock_guard lock(pinLock());
    if (allocator_ != nullptr) {
        // Decommit comes first because the release may destroy the allocator.
        allocator_->Decommit();
        allocator_->Release();
        allocator_ = nullptr;
    }
    return S_OK;
}

HRESULT BaseInputPin::Inactive() {
    // Cleared before the allocator test, so a flush left open ends here even when
    // VFW_E_NO_ALLOCATOR is returned.
    flushing_ = false;
    if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
    return allocator_->Decommit();
}

HRESULT BaseInputPin::BeginFlush() {
    flushing_ = true;
    return S_OK;
}

HRESULT BaseInputPin::EndFlush() {
    flushing_ = false;
    return S_OK;
}

HRESULT BaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (allocator == nullptr) return E_POINTER;
    std::lock_guard lock(pinLock());
    if (allocator_ == nullptr) {
        allocator_ = new MemAllocator;
        allocator_->AddRef();
    }
    // The pin keeps one reference and the caller gets another.
    allocator_->AddRef();
    *allocator = allocator_;
    return S_OK;
}

HRESULT BaseInputPin::NotifyAllocator(IMemAllocator* allocator, bool) {
    if (allocator == nullptr) return E_POINTER;
    std::lock_guard lock(pinLock());
    // Taken before the old one is released, so that being told of the allocator already held
    // cannot destroy it.
    allocator->AddRef();
    if (allocator_ != nullptr) allocator_->Release();
    allocator_ = allocator;
    return S_OK;
}

HRESULT BaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

HRESULT BaseInputPin::Receive(IMediaSample* sample) {
    if (sample == nullptr) return E_POINTER;
    if (isFilterStopped()) return VFW_E_WRONG_STATE;
    // S_FALSE passes SUCCEEDED, so a sender must compare with S_OK to notice a flush.
    if (flushing_) return S_FALSE;
    return S_OK;
}

HRESULT BaseInputPin::ReceiveCanBlock() { return S_OK; }

}  // namespace halvera::mediagraph
