/*
 * Drives an OutputQueue into a RecordingSink and checks which thread delivers, in what order, with
 * what answers and who releases the samples. The fixture supplies samples from a small committed
 * pool, and Receive takes over the caller's reference, so the tests never release a sample
 * themselves. The pool's outstanding count then shows whether the queue gave every sample back.
 * Tests that deliver samples run the sink first, because a stopped sink does not hold its Receive
 * calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/mediagraph/mem_allocator.h"
#include "platform/mediagraph/output_queue.h"
#include "tests/mediagraph/support/recording_sink.h"

namespace halvera::mediagraph {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;

// Owns a pool of eight buffers of four bytes. sampleOf waits when all eight are out, so a test
// that holds the sink must keep fewer samples than that in flight.
class OutputQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        allocator = ComPtr<MemAllocator>(new MemAllocator);
        ALLOCATOR_PROPERTIES request{8, 4, 1, 0};
        ALLOCATOR_PROPERTIES granted;
        ASSERT_EQ(allocator->SetProperties(&request, &granted), S_OK);
        ASSERT_EQ(allocator->Commit(), S_OK);
    }

    // A sample whose single byte is `value`, with the caller's reference.
    IMediaSample* sampleOf(uint8_t value) {
        IMediaSample* sample = nullptr;
        EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        uint8_t* bytes = nullptr;
        sample->GetPointer(&bytes);
        bytes[0] = value;
        sample->SetActualDataLength(1);
        return sample;
    }

    ComPtr<MemAllocator> allocator;
};

struct ModeCase {
    HRESULT receiveCanBlock;
    bool automatic;
    bool queue;
    bool expectWorker;
};

TEST_F(OutputQueueTest, ChoosesQueueModeOnlyWhenTheInputPinMayBlock) {
    // With automatic set, S_OK from the pin selects the worker and S_FALSE selects direct
    // delivery; E_NOTIMPL falls back to the queue flag. With automatic off, the queue flag decides
    // alone, whatever the pin answers.
    const ModeCase cases[] = {
        {S_OK, true, false, true},
        {S_FALSE, true, false, false},
        {E_NOTIMPL, true, false, false},  // cannot tell: the fallback
        {E_NOTIMPL, true, true, true},
        {S_OK, false, false, false},
        {S_FALSE, false, true, true},
    };
    for (const ModeCase& c : cases) {
        ComPtr<RecordingSink> sink = RecordingSink::make(c.receiveCanBlock);
        HRESULT hr = E_FAIL;
        OutputQueueSettings settings;
        settings.automatic = c.automatic;
        settings.queue = c.queue;
        OutputQueue queue(sink->inputPin(), &hr, settings);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(queue.usesWorkerThread(), c.expectWorker) << c.receiveCanBlock << c.automatic << c.queue;
    }
}

TEST_F(OutputQueueTest, QueueModeDeliversInOrderOnItsOwnThread) {
    ComPtr<RecordingSink> sink = RecordingSink::make(S_OK);
    sink->Run(0);
    HRESULT hr = E_FAIL;
    OutputQueue queue(sink->inputPin(), &hr, OutputQueueSettings{});
    // Forty samples pass through eight buffers, so this loop can finish only if the queue releases
    // samples as it delivers them.
    for (uint8_t value = 1; value <= 40; ++value) EXPECT_EQ(queue.Receive(sampleOf(value)), S_OK);
    ASSERT_TRUE(sink->waitForSamples(40, 2s));
    const auto samples = sink->samples();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Values start at 1 and indexes at 0, so the sample at index 0 must hold 1 and the one at
        // index 39 must hold 40.
        EXPECT_EQ(samples[i].bytes.at(0), i + 1);
        EXPECT_NE(samples[i].thread, std::this_thread::get_id());
    }
}

TEST_F(OutputQueueTest, DirectModeDeliversOnTheCallersThreadWithTheInputPinsAnswer) {
    ComPtr<RecordingSink> sink = RecordingSink::make(S_FALSE);
    sink->Run(0);
    sink->answerReceiveWith(S_FALSE);
    HRESULT hr = E_FAIL;
    OutputQueue queue(sink->inputPin(), &hr, OutputQueueSettings{});
    EXPECT_EQ(queue.Receive(sampleOf(7)), S_FALSE);
    const auto samples = sink->samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].thread, std::this_thread::get_id());
    // Direct delivery is finished when Receive returns, so the sample must already be back in the
    // pool without any waiting.
    EXPECT_EQ(allocator->outstandingBuffers(), 0);
}

TEST_F(OutputQueueTest, AFailedDeliveryFailsTheLaterHandOvers) {
    ComPtr<RecordingSink> sink = RecordingSink::make(S_OK);
    sink->Run(0);
    sink->answerReceiveWith(E_UNEXPECTED);
    HRESULT hr = E_FAIL;
    OutputQueue queue(sink->inputPin(), &hr, OutputQueueSettings{});
    // This hand-over succeeds because the sample is only queued; the sink's error can show up in
    // later calls alone.
    EXPECT_EQ(queue.Receive(sampleOf(1)), S_OK);
    ASSERT_TRUE(sink->waitForSamples(1, 2s));
    // The sink signals a sample just before its answer returns to the worker, so the failure may
    // not be known yet. The loop retries up to 200 times with 5 ms pauses, about one second.
    for (int attempt = 0; attempt < 200 && queue.Receive(sampleOf(2)) == S_OK; ++attempt) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(queue.Receive(sampleOf(3)), E_UNEXPECTED);
    // Samples refused after the failure must be released too, not just the delivered ones.
    EXPECT_EQ(allocator->outstandingBuffers(), 0);
}

TEST_F(OutputQueueTest, DestructionReleasesEverySampleStillQueued) {
    ComPtr<RecordingSink> sink = RecordingSink::make(S_OK);
    sink->Run(0);
    sink->hold();
    {
        HRESULT hr = E_FAIL;
        OutputQueue queue(sink->inputPin(), &hr, OutputQueueSettings{});
        // Six samples fit in the pool of eight, so sampleOf does not block although the held sink
        // returns none.
        for (uint8_t value = 0; value < 6; ++value) queue.Receive(sampleOf(value));
        while (sink->receivesInProgress() == 0) std::this_thread::sleep_for(1ms);
        // One sample is inside the held Receive and five wait in the queue.
        EXPECT_EQ(allocator->outstandingBuffers(), 6);
        sink->Stop();  // ends the held Receive, so the worker can end
    }
    EXPECT_EQ(allocator->outstandingBuffers(), 0);
}

TEST_F(OutputQueueTest, EndOfStreamFollowsTheSamplesBeforeIt) {
    ComPtr<RecordingSink> sink = RecordingSink::make(S_OK);
    sink->Run(0);
    sink->hold();
    HRESULT hr = E_FAIL;
    OutputQueue queue(sink->inputPin(), &hr, OutputQueueSettings{});
    queue.Receive(sampleOf(1));
    queue.EOS();
    // Gives the worker time to deliver the end of stream too early, were it to overtake the held
    // sample.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sink->endOfStreams(), 0);
    sink->release();
    ASSERT_TRUE(sink->waitForSamples(1, 2s));
    // The end of stream comes after the sample that ended the wait above, so it is polled for up
    // to 400 times 5 ms, about two seconds.
    for (int i = 0; i < 400 && sink->endOfStreams() == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(sink->endOfStreams(), 1);
}

TEST_F(OutputQueueTest, ANullInputPinIsRefused) {
    HRESULT hr = S_OK;
    OutputQueue queue(nullptr, &hr, OutputQueueSettings{});
    EXPECT_EQ(hr, E_POINTER);
}

}  // namespace
}  // namespace halvera::mediagraph
