/*
 * Lends equal buffers cut from one block of memory, with one mutex over all state. SetProperties
 * must come first, then Commit allocates, GetBuffer lends from the front of the free list and
 * ReleaseBuffer puts samples back at its end. After Decommit the block is freed only once the last
 * sample is home, so samples still out stay valid.
 */
#include "platform/mediagraph/mem_allocator.h"

#include <new>

namespace halvera::mediagraph {

namespace {
bool isPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }
}  // namespace

MemAllocator::~MemAllocator() {
    std::lock_guard lock(mutex_);
    freeLocked();
}

HRESULT MemAllocator::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IMemAllocator || iid == IID_IUnknown) {
        return GetInterface(static_cast<IMemAllocator*>(this), object);
    }
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

HRESULT MemAllocator::SetProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (request == nullptr || actual == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (committed_) return VFW_E_ALREADY_COMMITTED;
    // A sample still out points into storage_, which freeLocked below gives up.
    if (free_.size() != samples_.size()) return VFW_E_BUFFERS_OUTSTANDING;
    if (!isPowerOfTwo(request->cbAlign)) return VFW_E_BADALIGN;
    if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;

    ALLOCATOR_PROPERTIES granted = *request;
    // The stride is rounded up to cbAlign and the data part takes the growth: 1000 bytes with
    // prefix 4 and align 16 make 1004, remainder 12, so cbBuffer becomes 1004 and the stride 1008.
    const int32_t stride = granted.cbBuffer + granted.cbPrefix;
    const int32_t remainder = stride % granted.cbAlign;
    if (remainder != 0) granted.cbBuffer += granted.cbAlign - remainder;
    freeLocked();
    properties_ = granted;
    propertiesSet_ = true;
    *actual = granted;
    return S_OK;
}

HRESULT MemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
    if (properties == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *properties = properties_;
    return S_OK;
}

HRESULT MemAllocator::Commit() {
    std::lock_guard lock(mutex_);
    if (committed_) return S_OK;
    if (!propertiesSet_) return VFW_E_SIZENOTSET;
    // Samples outlive a Decommit while some are out; a Commit before they return takes up that
    // pool again.
    if (samples_.empty() && properties_.cBuffers > 0 && !allocateLocked()) return E_OUTOFMEMORY;
    committed_ = true;
    return S_OK;
}

HRESULT MemAllocator::Decommit() {
    std::lock_guard lock(mutex_);
    if (!committed_) return S_OK;
    committed_ = false;
    if (free_.size() == samples_.size()) freeLocked();
    bufferReturned_.notify_all();
    return S_OK;
}

HRESULT MemAllocator::GetBuffer(IMediaSample** sample, const REFERENCE_TIME*, const REFERENCE_TIME*,
                                uint32_t flags) {
    if (sample == nullptr) return E_POINTER;
    *sample = nullptr;
    MediaSample* taken = nullptr;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Checked again after each wake-up, since Decommit also ends the wait and another
            // waiter may have taken the returned buffer first.
            if (!committed_) return VFW_E_NOT_COMMITTED;
            if (!free_.empty()) break;
            if ((flags & AM_GBF_NOWAIT) != 0) return VFW_E_TIMEOUT;
            bufferReturned_.wait(lock);
        }
        taken = free_.front();
        free_.pop_front();
        taken->prepareForUse();
    }
    // Every sample out keeps its allocator alive until it comes back.
    NonDelegatingAddRef();
    taken->NonDelegatingAddRef();
    *sample = taken;
    return S_OK;
}

// `sample` must come from this allocator's GetBuffer, as the cast is unchecked. It may be deleted
// in here, when it is the last one home after Decommit.
HRESULT MemAllocator::ReleaseBuffer(IMediaSample* sample) {
    if (sample == nullptr) return E_POINTER;
    {
        std::lock_guard lock(mutex_);
        free_.push_back(static_cast<MediaSample*>(sample));
        if (!committed_ && free_.size() == samples_.size()) freeLocked();
        bufferReturned_.notify_all();
    }
    // Outside the lock, as this may be the last reference and the destructor locks mutex_ itself.
    NonDelegatingRelease();
    return S_OK;
}

int MemAllocator::outstandingBuffers() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(samples_.size() - free_.size());
}

bool MemAllocator::allocateLocked() {
    const auto stride = static_cast<std::size_t>(properties_.cbBuffer + properties_.cbPrefix);
    const auto count = static_cast<std::size_t>(properties_.cBuffers);
    try {
        storage_.assign(stride * count, 0);
        // With room reserved, a new sample is sure to land in samples_, where freeLocked finds it
        // if a later step throws.
        samples_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            uint8_t* buffer = storage_.data() + i * stride + static_cast<std::size_t>(properties_.cbPrefix);
            samples_.push_back(new MediaSample(this, buffer, properties_.cbBuffer));
            free_.push_back(samples_.back());
        }
    } catch (const std::bad_alloc&) {
        freeLocked();
        return false;
    }
    return true;
}

void MemAllocator::freeLocked() {
    for (MediaSample* sample : samples_) delete sample;
    samples_.clear();
    free_.clear();
    storage_.clear();
    storage_.shrink_to_fit();
}

}  // namespace halvera::mediagraph
