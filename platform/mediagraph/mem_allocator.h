// A pool of equal buffers in memory. GetBuffer waits while every buffer is
// out; Decommit wakes such a wait with VFW_E_NOT_COMMITTED.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/mediagraph/media_sample.h"
#include "platform/mediagraph/sample_interfaces.h"

namespace halvera::mediagraph {

class MemAllocator final : public UnknownObject, public IMemAllocator {
public:
    MemAllocator() = default;
    ~MemAllocator() override;

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    HRESULT SetProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** sample, const REFERENCE_TIME* start, const REFERENCE_TIME* end,
                      uint32_t flags) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

    // Buffers handed out and not yet returned.
    int outstandingBuffers();

private:
    bool allocateLocked();
    void freeLocked();

    std::mutex mutex_;
    std::condition_variable bufferReturned_;
    ALLOCATOR_PROPERTIES properties_;
    bool propertiesSet_ = false;
    bool committed_ = false;
    std::vector<uint8_t> storage_;
    std::vector<MediaSample*> samples_;
    std::deque<MediaSample*> free_;
};

}  // namespace halvera::mediagraph
