// One buffer of a memory allocator, handed out as a media sample.
#pragma once

#include <atomic>

#include "platform/mediagraph/sample_interfaces.h"

namespace halvera::mediagraph {

class MemAllocator;

// Returns itself to its allocator when its last reference is released.
class MediaSample final : public UnknownObject, public IMediaSample {
public:
    MediaSample(MemAllocator* allocator, uint8_t* buffer, int32_t size);

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    HRESULT GetPointer(uint8_t** buffer) override;
    int32_t GetSize() override;
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) override;
    HRESULT IsSyncPoint() override;
    HRESULT SetSyncPoint(bool isSyncPoint) override;
    HRESULT IsDiscontinuity() override;
    HRESULT SetDiscontinuity(bool isDiscontinuity) override;
    int32_t GetActualDataLength() override;
    HRESULT SetActualDataLength(int32_t length) override;

    // Clears the flags and time stamps before the allocator hands it out.
    void prepareForUse();

private:
    MemAllocator* allocator_;
    uint8_t* buffer_;
    int32_t size_;
    int32_t actualLength_;
    std::atomic<ULONG> references_{0};
    bool startValid_ = false;
    bool endValid_ = false;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME end_ = 0;
    bool syncPoint_ = false;
    bool discontinuity_ = false;
};

}  // namespace halvera::mediagraph
