/*
 * Checks the pool of samples behind MemAllocator: which sizes it grants, when it refuses a change,
 * when GetBuffer waits and when the memory goes away. Most tests start from committedAllocator,
 * which sets the properties before committing, and draw samples through take. A drawn sample has
 * to be released, because one still out blocks new properties, can hold back other callers and
 * keeps the allocator alive. The lifetime tests compare liveObjectCount with a baseline read
 * before the allocator exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/mem_allocator.h"

namespace halvera::mediagraph {
namespace {

using namespace std::chrono_literals;

ComPtr<MemAllocator> committedAllocator(int32_t buffers, int32_t bytes) {
    ComPtr<MemAllocator> allocator(new MemAllocator);
    ALLOCATOR_PROPERTIES request{buffers, bytes, 1, 0};
    ALLOCATOR_PROPERTIES granted;
    EXPECT_EQ(allocator->SetProperties(&request, &granted), S_OK);
    EXPECT_EQ(allocator->Commit(), S_OK);
    return allocator;
}

// Returns the sample with a reference that the caller must release. With flags of 0 the call waits
// for a free buffer, so taking more samples than the pool holds would block the test.
IMediaSample* take(MemAllocator* allocator) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    return sample;
}

// One request with its expected answer; grantedBytes is compared only when the result is S_OK.
struct PropertiesCase {
    ALLOCATOR_PROPERTIES request;
    HRESULT result;
    int32_t grantedBytes;
};

TEST(MemAllocator, SetPropertiesChecksAlignmentAndRoundsTheBufferUp) {
    // The request fields are buffer count, buffer size, alignment and prefix. Prefix plus size is
    // rounded up to a multiple of the alignment: 0 + 100 becomes 112 for alignment 16, while 12 +
    // 100 is already 112, so the size stays 100. Alignments of 0 and 3 are refused.
    const PropertiesCase cases[] = {
        {{75, 16384, 1, 0}, S_OK, 16384},
        {{2, 100, 16, 0}, S_OK, 112},
        {{2, 100, 16, 12}, S_OK, 100},
        {{2, 100, 0, 0}, VFW_E_BADALIGN, 0},
        {{2, 100, 3, 0}, VFW_E_BADALIGN, 0},
        {{-1, 100, 1, 0}, E_INVALIDARG, 0},
    };
    for (const PropertiesCase& c : cases) {
        ComPtr<MemAllocator> allocator(new MemAllocator);
        ALLOCATOR_PROPERTIES granted;
        EXPECT_EQ(allocator->SetProperties(&c.request, &granted), c.result) << c.request.cbAlign;
        if (c.result == S_OK) {
            EXPECT_EQ(granted.cbBuffer, c.grantedBytes);
        }
    }
}

TEST(MemAllocator, RefusesChangesWhileCommittedOrWhileBuffersAreOut) {
    ComPtr<MemAllocator> allocator = committedAllocator(2, 64);
    ALLOCATOR_PROPERTIES request{4, 64, 1, 0};
    ALLOCATOR_PROPERTIES granted;
    EXPECT_EQ(allocator->SetProperties(&request, &granted), VFW_E_ALREADY_COMMITTED);
    IMediaSample* sample = take(allocator.get());
    // Decommitting removes the first reason for refusal, so the sample still out is the one left
    // to be reported.
    allocator->Decommit();
    EXPECT_EQ(allocator->SetProperties(&request, &granted), VFW_E_BUFFERS_OUTSTANDING);
    sample->Release();
    EXPECT_EQ(allocator->SetProperties(&request, &granted), S_OK);
}

TEST(MemAllocator, HandsOutNothingUnlessCommitted) {
    ComPtr<MemAllocator> allocator(new MemAllocator);
    // Commit fails until SetProperties has succeeded, so the GetBuffer below meets an allocator
    // that was never committed.
    EXPECT_EQ(allocator->Commit(), VFW_E_SIZENOTSET);
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(sample, nullptr);
}

TEST(MemAllocator, NoWaitAnswersTimeoutWhenEveryBufferIsOut) {
    ComPtr<MemAllocator> allocator = committedAllocator(1, 16);
    IMediaSample* first = take(allocator.get());
    IMediaSample* second = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    first->Release();
    EXPECT_EQ(allocator->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    second->Release();
}

TEST(MemAllocator, GetBufferWaitsWhileEveryBufferIsOutAndResumesWhenOneReturns) {
    ComPtr<MemAllocator> allocator = committedAllocator(3, 16);
    IMediaSample* out[3] = {take(allocator.get()), take(allocator.get()), take(allocator.get())};
    EXPECT_EQ(allocator->outstandingBuffers(), 3);

    // The fourth request runs on its own thread, since it blocks while all three buffers are out.
    auto waiting = std::async(std::launch::async, [&] {
        IMediaSample* sample = nullptr;
        const HRESULT hr = allocator->GetBuffer(&sample, nullptr, nullptr, 0);
        // Released inside the task, so that the count of outstanding buffers can reach 0 at the
        // end.
        if (sample != nullptr) sample->Release();
        return hr;
    });
    // A timeout is the wanted result here: it shows the call is still waiting after 150 ms.
    EXPECT_EQ(waiting.wait_for(150ms), std::future_status::timeout);
    out[1]->Release();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), S_OK);
    out[0]->Release();
    out[2]->Release();
    EXPECT_EQ(allocator->outstandingBuffers(), 0);
}

TEST(MemAllocator, DecommitReleasesAWaitingGetBuffer) {
    ComPtr<MemAllocator> allocator = committedAllocator(1, 16);
    IMediaSample* out = take(allocator.get());
    auto waiting = std::async(std::launch::async, [&] {
        IMediaSample* sample = nullptr;
        return allocator->GetBuffer(&sample, nullptr, nullptr, 0);
    });
    // Gives the other thread time to enter its wait, so that Decommit has a blocked call to wake.
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    allocator->Decommit();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), VFW_E_NOT_COMMITTED);
    out->Release();
}

TEST(MemAllocator, BuffersAreFreedOnceDecommittedAndAllReturned) {
    const long before = liveObjectCount();
    ComPtr<MemAllocator> allocator = committedAllocator(4, 16);
    EXPECT_EQ(liveObjectCount(), before + 5);  // the allocator and its four samples
    IMediaSample* out = take(allocator.get());
    allocator->Decommit();
    // With one sample out, Decommit frees none of the four. Returning that last sample frees them
    // all, which leaves only the allocator: before + 1.
    EXPECT_EQ(liveObjectCount(), before + 5);
    out->Release();
    EXPECT_EQ(liveObjectCount(), before + 1);
    allocator.reset();
    EXPECT_EQ(liveObjectCount(), before);
}

TEST(MemAllocator, AnOutstandingSampleKeepsItsAllocatorAlive) {
    const long before = liveObjectCount();
    ComPtr<MemAllocator> allocator = committedAllocator(1, 16);
    IMediaSample* out = take(allocator.get());
    // This drops the test's own reference; the sample must now keep the allocator and its memory
    // alive.
    allocator.reset();
    EXPECT_GT(liveObjectCount(), before);
    uint8_t* bytes = nullptr;
    EXPECT_EQ(out->GetPointer(&bytes), S_OK);
    // Index 15 is the last byte of the 16-byte buffer, so the write touches the far end of memory
    // that must still exist.
    bytes[15] = 1;
    out->Release();
    EXPECT_EQ(liveObjectCount(), before);
}

TEST(MediaSample, LengthTimesAndFlags) {
    ComPtr<MemAllocator> allocator = committedAllocator(1, 32);
    IMediaSample* sample = take(allocator.get());
    EXPECT_EQ(sample->GetSize(), 32);
    // The length must lie between 0 and the buffer size of 32; 33 and -1 both miss that range by
    // one.
    EXPECT_EQ(sample->SetActualDataLength(33), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(32), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 32);

    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
    const REFERENCE_TIME five = 5;
    const REFERENCE_TIME nine = 9;
    sample->SetTime(&five, &nine);
    EXPECT_EQ(sample->GetTime(&start, &end), S_OK);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 9);
    // Null pointers clear the times, which returns the sample to its state before the first
    // SetTime.
    sample->SetTime(nullptr, nullptr);
    EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);

    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    sample->SetSyncPoint(true);
    EXPECT_EQ(sample->IsSyncPoint(), S_OK);
    sample->Release();

    // A sample handed out again starts clean.
    sample = take(allocator.get());
    // The pool has a single buffer, so this is the same sample that was marked as a sync point
    // above; the mark must not survive the return to the pool.
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    sample->Release();
}

}  // namespace
}  // namespace halvera::mediagraph
