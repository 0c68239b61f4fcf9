// The interfaces of the filter graph manager.
#pragma once

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::mediagraph {

struct IEnumFilters : IUnknown {
    static constexpr const IID& uuid = IID_IEnumFilters;
    virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumFilters() = default;
};

struct IFilterGraph : IUnknown {
    static constexpr const IID& uuid = IID_IFilterGraph;
    virtual HRESULT AddFilter(IBaseFilter* filter, const char* name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
    virtual HRESULT FindFilterByName(const char* name, IBaseFilter** filter) = 0;
    // Connects two pins with no filter between them.
    virtual HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT Disconnect(IPin* pin) = 0;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
    static constexpr const IID& uuid = IID_IGraphBuilder;
    // Connects an output pin to a renderer that the graph adds for it.
    virtual HRESULT Render(IPin* output) = 0;

protected:
    ~IGraphBuilder() = default;
};

using OAFilterState = int32_t;  // a FILTER_STATE

struct IMediaControl : IUnknown {
    static constexpr const IID& uuid = IID_IMediaControl;
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(int32_t timeoutMs, OAFilterState* state) = 0;

protected:
    ~IMediaControl() = default;
};

}  // namespace halvera::mediagraph
