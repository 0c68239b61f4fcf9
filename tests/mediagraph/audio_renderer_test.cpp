// Runs with SDL's disk audio driver, so that a device can always be opened.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/mediagraph/audio_renderer.h"
#include "platform/mediagraph/com.h"
#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/filter_graph.h"
#include "platform/mediagraph/mem_allocator.h"
#include "platform/mediagraph/renderer_statistics.h"
#include "tests/mediagraph/support/graph_test.h"
#include "tests/mediagraph/support/test_source.h"

namespace halvera::mediagraph {
namespace {

using namespace std::chrono_literals;
using testing::TestSource;

class AudioRendererTest : public testing::GraphTest {
protected:
    // Finds the renderer that Render() added, by its fixed name, or gives null if the graph has
    // none. The reference taken by the lookup is dropped on return, so the pointer is good only
    // while the filter stays in the graph.
    DefaultAudioRenderer* renderer() {
        ComPtr<IBaseFilter> found;
        if (graph->FindFilterByName(FilterGraph::rendererName, found.put()) != S_OK) return nullptr;
        return static_cast<DefaultAudioRenderer*>(found.get());  // the graph keeps it alive
    }
};

TEST_F(AudioRendererTest, RenderConnectsPlayablePcmAndRefusesTheRest) {
    struct Case {
        AM_MEDIA_TYPE offered;
        HRESULT result;
    };
    // The two refused PCM types each have one property out of range, 24 bits or three channels.
    // The video type is no sound at all.
    Case cases[] = {
        {testing::pcmType(8000, 16, 1), S_OK},
        {testing::pcmType(44100, 16, 2), S_OK},
        {testing::pcmType(11025, 8, 1), S_OK},
        {testing::pcmType(8000, 24, 1), VFW_E_CANNOT_RENDER},
        {testing::pcmType(8000, 16, 3), VFW_E_CANNOT_RENDER},
        {testing::videoType(), VFW_E_CANNOT_RENDER},
    };
    for (Case& c : cases) {
        ComPtr<TestSource> source = TestSource::make(c.offered);
        graph->AddFilter(source.get(), "Source");
        EXPECT_EQ(graph->Render(source->outputPin()), c.result);
        EXPECT_EQ(source->outputPin()->isConnected(), c.result == S_OK);
        EXPECT_EQ(renderer() != nullptr, c.result == S_OK) << "a refused renderer leaves the graph";
        // Both filters are taken out before the next case. A renderer left behind would be found
        // by name and make a refused case look as if it had added one.
        if (DefaultAudioRenderer* added = renderer()) {
            EXPECT_EQ(added->GetMiscFlags(), AM_FILTER_MISC_FLAGS_IS_RENDERER);
            graph->RemoveFilter(added);
        }
        graph->RemoveFilter(source.get());
    }
}

TEST_F(AudioRendererTest, ReceiveNeverWaitsAndRefusesSoundBeyondTwoSecondsOfQueue) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    graph->AddFilter(source.get(), "Source");
    ASSERT_EQ(graph->Render(source->outputPin()), S_OK);
    DefaultAudioRenderer* sink = renderer();
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(control->Pause(), S_OK);  // the device stays paused: nothing drains

    IMediaSample* sample = nullptr;
    ASSERT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    // At 16000 bytes a second, 1000 bytes are 62.5 ms of sound, so 32 samples make exactly the two
    // seconds.
    sample->SetActualDataLength(1000);
    // Two seconds at 16000 bytes per second: 32 samples go into SDL's
    // queue, the next is refused at once instead of waiting for a device
    // that may never drain.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK);
    EXPECT_EQ(sink->queuedBytes(), 32000u);
    // The delivery runs on a thread of its own so that this one can time it and report a call that
    // waits.
    auto refused = std::async(std::launch::async, [&] { return source->outputPin()->Deliver(sample); });
    ASSERT_EQ(refused.wait_for(20s), std::future_status::ready) << "Receive waited";
    EXPECT_EQ(refused.get(), S_FALSE);
    // The refused sample must leave no part of itself in the queue.
    EXPECT_EQ(sink->queuedBytes(), 32000u);
    // Stopping drops what is queued, even though the device never played it.
    control->Stop();
    EXPECT_EQ(sink->queuedBytes(), 0u);
    sample->Release();
}

TEST_F(AudioRendererTest, RunningDrainsTheQueueInRealTimeNotFaster) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    graph->AddFilter(source.get(), "Source");
    ASSERT_EQ(graph->Render(source->outputPin()), S_OK);
    DefaultAudioRenderer* sink = renderer();
    ASSERT_EQ(control->Pause(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    sample->SetActualDataLength(1000);
    // The queue is filled while the device is still paused, so all 8000 bytes are there when the
    // time starts.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK);  // half a second
    // Taken before Run(), so the first buffer cannot leave ahead of the measurement and make the
    // drain look too short.
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(control->Run(), S_OK);
    // The limit of 20 seconds ends the loop if the device never drains. The check for an empty
    // queue below then fails.
    while (sink->queuedBytes() > 0 && std::chrono::steady_clock::now() - begin < 20s) {
        std::this_thread::sleep_for(2ms);
    }
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(sink->queuedBytes(), 0u) << "the device drains the queue";
    // The device takes 512 bytes at a time at 16000 bytes a second: the last
    // of the 8000 bytes goes no sooner than 15 buffers (480 ms) after the first. A load can only make it later, so only the lower bound is checked.
    EXPECT_GE(took, 450ms) << "drained faster than it plays";
    sample->Release();
    control->Stop();
}

TEST_F(AudioRendererTest, PausingHoldsTheQueueAndFlushingDropsIt) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    graph->AddFilter(source.get(), "Source");
    ASSERT_EQ(graph->Render(source->outputPin()), S_OK);
    DefaultAudioRenderer* sink = renderer();
    ASSERT_EQ(control->Pause(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    sample->SetActualDataLength(1000);
    EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK);
    EXPECT_EQ(sink->queuedBytes(), 1000u) << "paused: the device takes nothing";
    IPin* input = source->outputPin()->connected();
    ASSERT_NE(input, nullptr);
    // The flush goes to the renderer's input pin, as one coming from upstream would. The graph is
    // still paused, so the empty queue afterwards is the work of the flush and not of playing.
    input->BeginFlush();
    input->EndFlush();
    EXPECT_EQ(sink->queuedBytes(), 0u);
    EXPECT_EQ(sink->deviceBufferBytes(), 512u) << "256 samples of 16 bits";
    sample->Release();
    control->Stop();
}

TEST_F(AudioRendererTest, GraphHandsOutTheRenderersStatisticsAndFlush) {
    // The graph answers for an interface that its renderer has, so the same question gets a
    // different answer once Render() has added one.
    EXPECT_FALSE(queryInterface<IAudioRendererStatistics>(graph.get())) << "no renderer yet";
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    graph->AddFilter(source.get(), "Source");
    EXPECT_FALSE(queryInterface<IAudioRendererStatistics>(graph.get())) << "a source has none";
    ASSERT_EQ(graph->Render(source->outputPin()), S_OK);
    // This reference is held until after the pins are disconnected, to see what the interface
    // answers then.
    const ComPtr<IAudioRendererStatistics> statistics = queryInterface<IAudioRendererStatistics>(graph.get());
    ASSERT_TRUE(statistics);
    uint32_t bytes = 1;
    EXPECT_EQ(statistics->Flush(), S_FALSE) << "stopped: nothing is held";
    ASSERT_EQ(control->Pause(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    sample->SetActualDataLength(1000);
    EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK);
    // What is queued, the buffer the device took last (256 samples of 16
    // bits), and half the one before it while the device has taken nothing.
    EXPECT_EQ(statistics->GetQueuedBytes(&bytes), S_OK);
    // 1768 bytes in all. The last two parts are an estimate of what the device itself still has to
    // play.
    EXPECT_EQ(bytes, 1000u + 512u + 256u);
    EXPECT_EQ(statistics->Flush(), S_OK);
    EXPECT_EQ(statistics->GetQueuedBytes(&bytes), S_OK);
    // 768 bytes remain, because a flush empties the queue but cannot take back what is counted for
    // the device.
    EXPECT_EQ(bytes, 512u + 256u) << "the flush drops the queue";
    EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK) << "the renderer takes sound again after the flush";
    sample->Release();
    control->Stop();
    // Each end of a connection is disconnected by its own call. The input pin goes first because
    // it is reached through the output pin, which must still be connected for that.
    graph->Disconnect(source->outputPin()->connected());
    graph->Disconnect(source->outputPin());
    EXPECT_EQ(statistics->GetQueuedBytes(&bytes), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(statistics->Flush(), VFW_E_NOT_CONNECTED);
}

}  // namespace
}  // namespace halvera::mediagraph
