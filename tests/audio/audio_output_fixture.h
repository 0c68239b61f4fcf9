// What the audio output tests share: the output under test, a leak check,
// and looks into its graph.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/pcm_push_source.h"
#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/filter_graph.h"

namespace halvera::audio::testing {

class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override { baseline = mediagraph::liveObjectCount(); }
    void TearDown() override {
        output.close();
        EXPECT_EQ(mediagraph::liveObjectCount(), baseline) << "objects left alive";
    }

    // The names of the filters in the output's graph, in the order added.
    std::vector<std::string> filterNames() {
        std::vector<std::string> names;
        mediagraph::ComPtr<mediagraph::IEnumFilters> filters;
        if (output.graph() == nullptr || mediagraph::FAILED(output.graph()->EnumFilters(filters.put()))) return names;
        mediagraph::IBaseFilter* filter = nullptr;
        while (filters->Next(1, &filter, nullptr) == mediagraph::S_OK) {
            mediagraph::FILTER_INFO info;
            filter->QueryFilterInfo(&info);
            if (info.pGraph != nullptr) info.pGraph->Release();
            names.push_back(info.achName);
            filter->Release();
        }
        return names;
    }

    mediagraph::OAFilterState graphState() {
        auto control = mediagraph::queryInterface<mediagraph::IMediaControl>(output.graph());
        mediagraph::OAFilterState state = -1;
        if (control) control->GetState(0, &state);
        return state;
    }

    bool sourcePinConnected() {
        return output.sourceFilter() != nullptr && output.sourceFilter()->outputPin()->isConnected();
    }

    long baseline = 0;
    AudioOutput output;
};

}  // namespace halvera::audio::testing
