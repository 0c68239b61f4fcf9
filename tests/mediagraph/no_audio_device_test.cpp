// Runs where no audio device can be opened: with an audio driver that does
// not exist, and with SDL's disk driver writing to a folder that does not exist.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/mediagraph/com.h"
#include "platform/mediagraph/filter_graph.h"
#include "tests/mediagraph/support/test_source.h"

namespace halvera::mediagraph {
namespace {

TEST(NoAudioDevice, RenderFailsQuicklyAndLeavesNoRendererBehind) {
    const long baseline = liveObjectCount();
    CoInitialize(nullptr);
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.putVoid()),
                  S_OK);
        ComPtr<testing::TestSource> source = testing::TestSource::make(testing::pcmType());
        graph->AddFilter(source.get(), "Source");
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(graph->Render(source->outputPin()), VFW_E_NO_AUDIO_HARDWARE);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        EXPECT_FALSE(source->outputPin()->isConnected());
        ComPtr<IBaseFilter> renderer;
        EXPECT_EQ(graph->FindFilterByName(FilterGraph::rendererName, renderer.put()), VFW_E_NOT_FOUND);
    }
    CoUninitialize();
    EXPECT_EQ(liveObjectCount(), baseline);
}

}  // namespace
}  // namespace halvera::mediagraph
