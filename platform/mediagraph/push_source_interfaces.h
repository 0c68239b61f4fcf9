// The interfaces a live source's pin offers: quality, latency, push-source
// capabilities and property sets.
#pragma once

#include <cstdint>

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::mediagraph {

// Passed by value to Notify, so the receiver works on its own copy.
struct Quality {
    int32_t type = 0;
    int32_t proportion = 1000;
    REFERENCE_TIME late = 0;
    REFERENCE_TIME timeStamp = 0;
};

// Like the other interfaces here, it names its identifier as `uuid`, so generic code can find it
// from the type alone. The protected destructor prevents deletion through an interface pointer;
// lifetime goes through the reference count.
struct IQualityControl : IUnknown {
    static constexpr const IID& uuid = IID_IQualityControl;
    virtual HRESULT Notify(IBaseFilter* sender, Quality quality) = 0;
    virtual HRESULT SetSink(IQualityControl* sink) = 0;

protected:
    ~IQualityControl() = default;
};

struct IAMLatency : IUnknown {
    static constexpr const IID& uuid = IID_IAMLatency;
    virtual HRESULT GetLatency(REFERENCE_TIME* latency) = 0;

protected:
    ~IAMLatency() = default;
};

// Single bits that combine in one ULONG: NOT_LIVE with PRIVATE_CLOCK is 2 | 4 = 6.
inline constexpr ULONG AM_PUSHSOURCECAPS_INTERNAL_RM = 1;
inline constexpr ULONG AM_PUSHSOURCECAPS_NOT_LIVE = 2;
inline constexpr ULONG AM_PUSHSOURCECAPS_PRIVATE_CLOCK = 4;

struct IAMPushSource : IAMLatency {
    // Hides the `uuid` inherited from IAMLatency; without it, IAMPushSource::uuid would name the
    // base interface.
    static constexpr const IID& uuid = IID_IAMPushSource;
    virtual HRESULT GetPushSourceFlags(ULONG* flags) = 0;
    virtual HRESULT SetPushSourceFlags(ULONG flags) = 0;
    virtual HRESULT SetStreamOffset(REFERENCE_TIME offset) = 0;
    virtual HRESULT GetStreamOffset(REFERENCE_TIME* offset) = 0;
    virtual HRESULT GetMaxStreamOffset(REFERENCE_TIME* maxOffset) = 0;
    virtual HRESULT SetMaxStreamOffset(REFERENCE_TIME maxOffset) = 0;

protected:
    ~IAMPushSource() = default;
};

// Property ids are plain numbers, not bits, so 0 is a valid id. The SUPPORT values are bits: 3
// means both get and set.
inline constexpr ULONG AMPROPERTY_PIN_CATEGORY = 0;
inline constexpr ULONG AMPROPERTY_PIN_MEDIUM = 1;
inline constexpr ULONG KSPROPERTY_SUPPORT_GET = 1;
inline constexpr ULONG KSPROPERTY_SUPPORT_SET = 2;

// A property is addressed by the pair of `set` and `id`, so the same id may recur in different
// sets. Buffers are untyped and travel with their lengths in bytes.
struct IKsPropertySet : IUnknown {
    static constexpr const IID& uuid = IID_IKsPropertySet;
    virtual HRESULT Set(const GUID& set, ULONG id, void* instance, ULONG instanceLength,
                        void* data, ULONG dataLength) = 0;
    virtual HRESULT Get(const GUID& set, ULONG id, void* instance, ULONG instanceLength,
                        void* data, ULONG dataLength, ULONG* returned) = 0;
    virtual HRESULT QuerySupported(const GUID& set, ULONG id, ULONG* support) = 0;

protected:
    ~IKsPropertySet() = default;
};

}  // namespace halvera::mediagraph
