// The filter graph manager: holds filters under their names, connects pins,
// renders an audio pin to a new default audio renderer, and changes the
// state of every filter, renderers first and sources last.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/graph_interfaces.h"

namespace halvera::mediagraph {

class FilterGraph final : public UnknownObject, public IGraphBuilder, public IMediaControl {
public:
    static constexpr const char* rendererName = "Default Audio Renderer";

    // The class factory of CLSID_FilterGraph.
    static HRESULT create(const IID& iid, void** object);

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    // IFilterGraph. A name already in use gets a number and VFW_S_DUPLICATE_NAME.
    HRESULT AddFilter(IBaseFilter* filter, const char* name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters** filters) override;
    HRESULT FindFilterByName(const char* name, IBaseFilter** filter) override;
    HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override;
    HRESULT Disconnect(IPin* pin) override;
    // IGraphBuilder. Adds a default audio renderer and connects `output` to
    // it; VFW_E_NO_AUDIO_HARDWARE when no audio device can be opened,
    // VFW_E_CANNOT_RENDER when the pin offers nothing the renderer plays.
    // A renderer that could not be connected leaves the graph again.
    HRESULT Render(IPin* output) override;

    // IMediaControl. Run and Pause answer the first failure of a filter,
    // after which every filter is stopped again.
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(int32_t timeoutMs, OAFilterState* state) override;

private:
    struct Entry {
        ComPtr<IBaseFilter> filter;
        std::string name;
    };

    FilterGraph() = default;
    ~FilterGraph() override;

    std::string uniqueNameLocked(const std::string& wanted) const;
    // Renderers first: every filter comes before the filters feeding it.
    std::vector<IBaseFilter*> downstreamFirstLocked();
    HRESULT stopAllLocked();
    HRESULT pauseAllLocked();
    static void disconnectPins(IBaseFilter* filter);

    std::recursive_mutex lock_;
    std::vector<Entry> filters_;
    FILTER_STATE state_ = State_Stopped;
};

}  // namespace halvera::mediagraph
