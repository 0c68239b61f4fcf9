/*
 * Wraps one buffer with its data length, time stamps and flags. The reference count starts at
 * zero, and the release that brings it back there hands the sample to its allocator instead of
 * deleting it. The same object can then go out again, after prepareForUse has cleared what the
 * last holder set.
 */
#include "platform/mediagraph/media_sample.h"

#include "platform/mediagraph/mem_allocator.h"

namespace halvera::mediagraph {

MediaSample::MediaSample(MemAllocator* allocator, uint8_t* buffer, int32_t size)
    : allocator_(allocator), buffer_(buffer), size_(size), actualLength_(size) {}

HRESULT MediaSample::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IMediaSample || iid == IID_IUnknown) {
        return GetInterface(static_cast<IMediaSample*>(this), object);
    }
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

ULONG MediaSample::NonDelegatingAddRef() { return ++references_; }

ULONG MediaSample::NonDelegatingRelease() {
    // Kept in a local because another holder may have the sample once ReleaseBuffer has run.
    const ULONG left = --references_;
    if (left == 0) allocator_->ReleaseBuffer(this);
    return left;
}

HRESULT MediaSample::GetPointer(uint8_t** buffer) {
    if (buffer == nullptr) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
}

int32_t MediaSample::GetSize() { return size_; }

HRESULT MediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (start == nullptr || end == nullptr) return E_POINTER;
    // A start alone is enough: with start 500 and no end, the reported end is 501.
    if (!startValid_) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *end = endValid_ ? end_ : start_ + 1;
    return S_OK;
}

HRESULT MediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) {
    startValid_ = start != nullptr;
    // An end without a start is dropped, and two null pointers clear both stamps.
    endValid_ = start != nullptr && end != nullptr;
    start_ = startValid_ ? *start : 0;
    end_ = endValid_ ? *end : 0;
    return S_OK;
}

HRESULT MediaSample::IsSyncPoint() { return syncPoint_ ? S_OK : S_FALSE; }

HRESULT MediaSample::SetSyncPoint(bool isSyncPoint) {
    syncPoint_ = isSyncPoint;
    return S_OK;
}

HRESULT MediaSample::IsDiscontinuity() { return discontinuity_ ? S_OK : S_FALSE; }

HRESULT MediaSample::SetDiscontinuity(bool isDiscontinuity) {
    discontinuity_ = isDiscontinuity;
    return S_OK;
}

int32_t MediaSample::GetActualDataLength() { return actualLength_; }

HRESULT MediaSample::SetActualDataLength(int32_t length) {
    // Zero and the full size are both allowed; a rejected length leaves the old one in place.
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
    actualLength_ = length;
    return S_OK;
}

void MediaSample::prepareForUse() {
    actualLength_ = size_;
    startValid_ = endValid_ = false;
    syncPoint_ = discontinuity_ = false;
}

}  // namespace halvera::mediagraph
