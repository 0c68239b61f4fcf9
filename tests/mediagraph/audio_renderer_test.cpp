// Runs with SDL's disk audio driver, so that a device can always be opened.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "mediagraph/audio_renderer.h"
#include "mediagraph/com.h"
#include "mediagraph/filter_graph.h"
#include "mediagraph/mem_allocator.h"
#include "support/graph_test.h"
#include "support/test_source.h"

namespace halvera::mediagraph {
namespace {

using namespace std::chrono_literals;
using testing::TestSource;

class AudioRendererTest : public testing::GraphTest {
protected:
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
        if (DefaultAudioRenderer* added = renderer()) {
            EXPECT_EQ(added->GetMiscFlags(), AM_FILTER_MISC_FLAGS_IS_RENDERER);
            graph->RemoveFilter(added);
        }
        graph->RemoveFilter(source.get());
    }
}

TEST_F(AudioRendererTest, ReceiveWaitsWhileSdlsQueueIsFullAndStopEndsTheWait) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    graph->AddFilter(source.get(), "Source");
    ASSERT_EQ(graph->Render(source->outputPin()), S_OK);
    DefaultAudioRenderer* sink = renderer();
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(control->Pause(), S_OK);  // the device stays paused: nothing drains

    IMediaSample* sample = nullptr;
    ASSERT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    sample->SetActualDataLength(1000);
    // A quarter of a second at 16000 bytes per second is 4000 bytes: four
    // samples go straight into SDL's queue, the fifth waits.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK);
    EXPECT_EQ(sink->queuedBytes(), 4000u);
    auto waiting = std::async(std::launch::async, [&] { return source->outputPin()->Deliver(sample); });
    EXPECT_EQ(waiting.wait_for(150ms), std::future_status::timeout);
    EXPECT_EQ(sink->queuedBytes(), 4000u);
    control->Stop();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), S_FALSE);
    EXPECT_EQ(sink->queuedBytes(), 0u);
    sample->Release();
}

TEST_F(AudioRendererTest, RunningDrainsTheQueueInRealTime) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    graph->AddFilter(source.get(), "Source");
    ASSERT_EQ(graph->Render(source->outputPin()), S_OK);
    DefaultAudioRenderer* sink = renderer();
    ASSERT_EQ(control->Run(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(source->outputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
    sample->SetActualDataLength(1000);  // 62.5 ms of sound
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(source->outputPin()->Deliver(sample), S_OK);
    while (sink->queuedBytes() > 0 && std::chrono::steady_clock::now() - begin < 2s) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(sink->queuedBytes(), 0u);
    sample->Release();
    control->Stop();
}

}  // namespace
}  // namespace halvera::mediagraph
