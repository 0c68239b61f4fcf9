// The interfaces of filters and pins.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mediagraph/media_type.h"
#include "platform/mediagraph/unknown.h"

namespace halvera::mediagraph {

using REFERENCE_TIME = int64_t;  // in units of 100 ns

// The fixed int32_t base lets a state be stored directly in an OAFilterState.
enum FILTER_STATE : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION : int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Declared early because the info structs below hold pointers to them.
struct IBaseFilter;
struct IFilterGraph;

// Filled by QueryFilterInfo; the graph, when there is one, carries a
// reference that the caller releases.
struct FILTER_INFO {
    std::string achName;
    IFilterGraph* pGraph = nullptr;
};

// Filled by QueryPinInfo; the filter carries a reference that the caller releases.
struct PIN_INFO {
    // Starts as null, so a struct that was never filled holds no reference to release.
    IBaseFilter* pFilter = nullptr;
    PIN_DIRECTION dir = PINDIR_INPUT;
    std::string achName;
};

// A byte stream, as much of it as filters need to save and load themselves.
struct IStream : IUnknown {
    // Ties the interface id to the type, so templates can find it from the type alone.
    static constexpr const IID& uuid = IID_IStream;
    virtual HRESULT Read(void* bytes, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* bytes, ULONG count, ULONG* written) = 0;

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, and
    // lifetime runs through Release. The other interfaces here do the same.
    ~IStream() = default;
};

struct IPersist : IUnknown {
    static constexpr const IID& uuid = IID_IPersist;
    virtual HRESULT GetClassID(CLSID* classId) = 0;

protected:
    ~IPersist() = default;
};

// Shares the base IPersist with IMediaFilter. An object implementing both has two IPersist parts,
// and a cast to IPersist must name the path.
struct IPersistStream : IPersist {
    static constexpr const IID& uuid = IID_IPersistStream;
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, bool clearDirty) = 0;
    virtual HRESULT GetSizeMax(uint64_t* size) = 0;

protected:
    ~IPersistStream() = default;
};

struct IMediaFilter : IPersist {
    static constexpr const IID& uuid = IID_IMediaFilter;
    // The graph calls these three in downstream-first order and treats any negative result as a
    // failure.
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    virtual HRESULT GetState(uint32_t timeoutMs, FILTER_STATE* state) = 0;

protected:
    ~IMediaFilter() = default;
};

struct IPin;

struct IEnumPins : IUnknown {
    static constexpr const IID& uuid = IID_IEnumPins;
    // The caller owns a reference to each pin returned. The graph asks for one pin at a time with
    // a null `fetched`, so implementations must accept that.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumPins() = default;
};

struct IBaseFilter : IMediaFilter {
    static constexpr const IID& uuid = IID_IBaseFilter;
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    // The graph passes itself and the final, unique name on entry, and null for both when the
    // filter leaves.
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IPin : IUnknown {
    static constexpr const IID& uuid = IID_IPin;
    // The graph calls this on the output pin, with the input pin as argument. Render passes a null
    // `type`, leaving the format open.
    virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT Disconnect() = 0;
    // Must fail on an unconnected pin, since Render reads success as already connected. On success
    // the caller owns a reference to the partner.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

protected:
    ~IPin() = default;
};

struct IAMovieSetup : IUnknown {
    static constexpr const IID& uuid = IID_IAMovieSetup;
    virtual HRESULT Register() = 0;
    virtual HRESULT Unregister() = 0;

protected:
    ~IAMovieSetup() = default;
};

// Separate bits, 1 and 2, so a filter can report both as 3.
inline constexpr ULONG AM_FILTER_MISC_FLAGS_IS_RENDERER = 1;
inline constexpr ULONG AM_FILTER_MISC_FLAGS_IS_SOURCE = 2;

struct IAMFilterMiscFlags : IUnknown {
    static constexpr const IID& uuid = IID_IAMFilterMiscFlags;
    // Returns the flags themselves, not an HRESULT, so SUCCEEDED and FAILED do not apply.
    virtual ULONG GetMiscFlags() = 0;

protected:
    ~IAMFilterMiscFlags() = default;
};

}  // namespace halvera::mediagraph
