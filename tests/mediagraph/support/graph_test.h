// A test with a new filter graph, made through COM, and its media control.
// It checks at the end that the graph and everything the test made are gone.
#pragma once

#include <gtest/gtest.h>

#include "platform/mediagraph/com.h"
#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/filter_graph.h"

namespace halvera::mediagraph::testing {

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        baseline = liveObjectCount();
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.putVoid()),
                  S_OK);
        control = queryInterface<IMediaControl>(graph.get());
        ASSERT_TRUE(control);
    }
    void TearDown() override {
        control.reset();
        graph.reset();
        CoUninitialize();
        EXPECT_EQ(liveObjectCount(), baseline) << "objects left alive";
    }

    long baseline = 0;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
};

}  // namespace halvera::mediagraph::testing
