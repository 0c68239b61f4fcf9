/*
 * Builds small graphs from a test source and a recording sink and checks the result code of each
 * call along with the state it leaves behind. Filters are added to the graph, their pins
 * connected, and the state then changed through the control interface; pins can be disconnected
 * again only after a stop. The tests with the fixture share its graph and control, and its
 * teardown expects every object to be gone, so each reference a call hands out has to be released.
 * The last two tests go without the fixture, as they enter and leave COM themselves and swap the
 * factory that creates the graph.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mediagraph/com.h"
#include "platform/mediagraph/filter_graph.h"
#include "tests/mediagraph/support/graph_test.h"
#include "tests/mediagraph/support/recording_sink.h"
#include "tests/mediagraph/support/test_source.h"

namespace halvera::mediagraph {
namespace {

using testing::RecordingSink;
using testing::TestSource;

class FilterGraphTest : public testing::GraphTest {
protected:
    // Counts by walking the enumerator one filter at a time until it no longer answers S_OK. Each
    // filter comes with a reference, which is released at once so that counting keeps nothing
    // alive.
    int filterCount() {
        ComPtr<IEnumFilters> filters;
        graph->EnumFilters(filters.put());
        int count = 0;
        IBaseFilter* filter = nullptr;
        while (filters->Next(1, &filter, nullptr) == S_OK) {
            filter->Release();
            ++count;
        }
        return count;
    }
};

TEST_F(FilterGraphTest, AddFilterNamesTheFilterAndNumbersDuplicateNames) {
    ComPtr<RecordingSink> first = RecordingSink::make();
    ComPtr<RecordingSink> second = RecordingSink::make();
    EXPECT_EQ(graph->AddFilter(first.get(), "Sink"), S_OK);
    // A name already in use is no failure: the filter is added under a numbered name, and the code
    // is a success code. Adding the same filter again, as on the next line, is an error even under
    // a new name.
    EXPECT_EQ(graph->AddFilter(second.get(), "Sink"), VFW_S_DUPLICATE_NAME);
    EXPECT_EQ(graph->AddFilter(first.get(), "Again"), VFW_E_DUPLICATE_NAME);

    FILTER_INFO info;
    ASSERT_EQ(second->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(info.achName, "Sink 0001");
    // Both sides are brought to the IFilterGraph part of the object before comparing addresses,
    // since an object with several interfaces can have a different address for each.
    EXPECT_EQ(static_cast<void*>(info.pGraph), static_cast<void*>(static_cast<IFilterGraph*>(graph.get())));
    // The graph pointer in the info comes with a reference of its own, which the caller has to
    // give back.
    info.pGraph->Release();

    ComPtr<IBaseFilter> found;
    EXPECT_EQ(graph->FindFilterByName("Sink", found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IBaseFilter*>(first.get()));
    EXPECT_EQ(graph->FindFilterByName("None", found.put()), VFW_E_NOT_FOUND);
    // The refused third call must not have added an entry.
    EXPECT_EQ(filterCount(), 2);
}

TEST_F(FilterGraphTest, RemoveFilterLeavesTheGraphAndTheFilterKnowsIt) {
    ComPtr<RecordingSink> sink = RecordingSink::make();
    graph->AddFilter(sink.get(), "Sink");
    EXPECT_EQ(graph->RemoveFilter(sink.get()), S_OK);
    EXPECT_EQ(graph->RemoveFilter(sink.get()), VFW_E_NOT_FOUND);
    // The filter's own pointer to the graph is cleared as well, so it does not go on pointing to a
    // graph it has left.
    EXPECT_EQ(sink->graph(), nullptr);
    EXPECT_EQ(filterCount(), 0);
}

TEST_F(FilterGraphTest, StateChangesGoFromTheRendererUpstream) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    ComPtr<RecordingSink> sink = RecordingSink::make();
    // The log and its mutex are declared after the filters and so are destroyed before them. That
    // is why the filters are told to forget both at the end.
    std::vector<std::string> log;
    std::mutex logMutex;
    source->logStateChangesTo(&log, &logMutex, "source");
    sink->logStateChangesTo(&log, &logMutex, "sink");
    graph->AddFilter(source.get(), "Source");  // added first, changed last
    graph->AddFilter(sink.get(), "Sink");
    ASSERT_EQ(graph->ConnectDirect(source->outputPin(), sink->inputPin(), nullptr), S_OK);

    EXPECT_EQ(control->Run(), S_OK);
    EXPECT_EQ(control->Stop(), S_OK);
    // Run() from the stopped state first pauses every filter and only then runs them. In each
    // round the sink comes before the source, so it is ready before sound can arrive.
    const std::vector<std::string> expected{"sink:Pause", "source:Pause", "sink:Run", "source:Run",
                                            "sink:Stop", "source:Stop"};
    EXPECT_EQ(log, expected);
    source->logStateChangesTo(nullptr, nullptr, "");  // the log goes before the graph does
    sink->logStateChangesTo(nullptr, nullptr, "");
}

TEST_F(FilterGraphTest, GetStateFollowsRunPauseAndStop) {
    ComPtr<RecordingSink> sink = RecordingSink::make();
    graph->AddFilter(sink.get(), "Sink");
    // The last step goes from stopped straight to running, without a Pause() call in between. The
    // earlier Run() starts from paused.
    const struct {
        HRESULT (IMediaControl::*change)();
        OAFilterState state;
    } steps[] = {{&IMediaControl::Pause, State_Paused}, {&IMediaControl::Run, State_Running},
                 {&IMediaControl::Stop, State_Stopped}, {&IMediaControl::Run, State_Running}};
    for (const auto& step : steps) {
        EXPECT_EQ((control.get()->*step.change)(), S_OK);
        // Not one of the states expected below, so a GetState() that leaves the variable alone is
        // noticed.
        OAFilterState state = -1;
        EXPECT_EQ(control->GetState(0, &state), S_OK);
        EXPECT_EQ(state, step.state);
        EXPECT_EQ(sink->state(), step.state);
    }
    control->Stop();
}

TEST_F(FilterGraphTest, ConnectionsChangeOnlyWhileStopped) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    ComPtr<RecordingSink> sink = RecordingSink::make();
    graph->AddFilter(source.get(), "Source");
    graph->AddFilter(sink.get(), "Sink");
    ASSERT_EQ(graph->ConnectDirect(source->outputPin(), sink->inputPin(), nullptr), S_OK);
    EXPECT_EQ(graph->ConnectDirect(source->outputPin(), sink->inputPin(), nullptr), VFW_E_ALREADY_CONNECTED);
    control->Run();
    EXPECT_EQ(graph->Disconnect(source->outputPin()), VFW_E_NOT_STOPPED);
    control->Stop();
    // Each pin lets go of its own end only: after the sink's pin is disconnected, the source's
    // still answers S_OK. Asking again gives S_FALSE, as there is nothing left to undo.
    EXPECT_EQ(graph->Disconnect(sink->inputPin()), S_OK);
    EXPECT_EQ(graph->Disconnect(source->outputPin()), S_OK);
    EXPECT_EQ(graph->Disconnect(source->outputPin()), S_FALSE);
    EXPECT_EQ(graph->Disconnect(nullptr), E_POINTER);
}

TEST_F(FilterGraphTest, ConnectionRefusalsTable) {
    struct Case {
        AM_MEDIA_TYPE offered;
        HRESULT result;
    };
    Case cases[] = {{testing::pcmType(), S_OK}, {testing::videoType(), VFW_E_NO_ACCEPTABLE_TYPES}};
    for (Case& c : cases) {
        ComPtr<TestSource> source = TestSource::make(c.offered);
        ComPtr<RecordingSink> sink = RecordingSink::make();
        // The pins are connected without a graph. After a refusal neither end may believe it is
        // connected, which the next two lines check.
        EXPECT_EQ(source->outputPin()->Connect(sink->inputPin(), nullptr), c.result);
        EXPECT_EQ(source->outputPin()->isConnected(), c.result == S_OK);
        EXPECT_EQ(sink->inputPin()->isConnected(), c.result == S_OK);
        source->outputPin()->Disconnect();
        sink->inputPin()->Disconnect();
    }
    ComPtr<TestSource> a = TestSource::make(testing::pcmType());
    ComPtr<TestSource> b = TestSource::make(testing::pcmType());
    EXPECT_EQ(a->outputPin()->Connect(b->outputPin(), nullptr), VFW_E_INVALID_DIRECTION);
}

TEST_F(FilterGraphTest, RenderRefusesInputPinsAndConnectedPins) {
    ComPtr<TestSource> source = TestSource::make(testing::pcmType());
    ComPtr<RecordingSink> sink = RecordingSink::make();
    graph->AddFilter(source.get(), "Source");
    graph->AddFilter(sink.get(), "Sink");
    EXPECT_EQ(graph->Render(sink->inputPin()), VFW_E_INVALID_DIRECTION);
    graph->ConnectDirect(source->outputPin(), sink->inputPin(), nullptr);
    EXPECT_EQ(graph->Render(source->outputPin()), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(graph->Render(nullptr), E_POINTER);
    // Still the two filters added above: a refused Render() must not leave a renderer in the
    // graph.
    EXPECT_EQ(filterCount(), 2);
}

TEST_F(FilterGraphTest, ReleasingTheGraphTakesConnectionsApartAndReleasesEveryFilter) {
    {
        ComPtr<TestSource> source = TestSource::make(testing::pcmType());
        ComPtr<RecordingSink> sink = RecordingSink::make();
        graph->AddFilter(source.get(), "Source");
        graph->AddFilter(sink.get(), "Sink");
        graph->ConnectDirect(source->outputPin(), sink->inputPin(), nullptr);
        // The graph is left running on purpose. When the block ends the local references go, and
        // releasing the graph has to deal with running, connected filters.
        control->Run();
    }
    // TearDown checks that every object is gone once the graph goes.
}

TEST(Com, EnteringLeavingAndCreating) {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE still counts as an entry, so two calls of CoUninitialize() are needed to leave.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object),
              REGDB_E_CLASSNOTREG);
    ComPtr<RecordingSink> outer = RecordingSink::make();
    // Any object would do as the outer one, since the call must refuse aggregation as such. The
    // cast picks one of the sink's base classes to pass on.
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, static_cast<IBaseFilter*>(outer.get()), CLSCTX_INPROC_SERVER,
                               IID_IGraphBuilder, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IPin, &object),
              E_NOINTERFACE);
    // None of the refused calls above may leave a pointer behind.
    EXPECT_EQ(object, nullptr);
    CoUninitialize();
    // One of the two entries is still open after the first CoUninitialize(), so creating works
    // here. After the second it is refused again.
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaControl, &object),
              S_OK);
    static_cast<IMediaControl*>(object)->Release();
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object),
              CO_E_NOTINITIALIZED);
}

TEST(Com, RegisterClassReplacesAndRestoresAFactory) {
    // A factory without captures, so it can be compared by address below. It sets the output to
    // null before it fails.
    const ClassFactory failing = [](const IID&, void** object) -> HRESULT {
        *object = nullptr;
        return E_OUTOFMEMORY;
    };
    CoInitialize(nullptr);
    const ClassFactory original = registerClass(CLSID_FilterGraph, failing);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object),
              E_OUTOFMEMORY);
    // Registering hands back the factory that was there before, here the failing one. Putting the
    // original back matters beyond this test, as others in the same process create graphs by this
    // class id.
    EXPECT_EQ(registerClass(CLSID_FilterGraph, original), failing);
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object), S_OK);
    static_cast<IGraphBuilder*>(object)->Release();
    CoUninitialize();
}

}  // namespace
}  // namespace halvera::mediagraph
