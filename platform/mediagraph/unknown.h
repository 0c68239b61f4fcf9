// Reference-counted interfaces: IUnknown and the base that implements it.
#pragma once

#include <atomic>

#include "platform/mediagraph/guids.h"
#include "platform/mediagraph/hresult.h"

namespace halvera::mediagraph {

struct IUnknown {
    static constexpr const IID& uuid = IID_IUnknown;
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The count of reference-counted objects of this layer alive right now, in
// the whole process; tests use it to see that every object was released.
long liveObjectCount();

// Holds the reference count of an object that implements interfaces. An
// object starts with no reference; whoever creates it takes the first one.
// The object deletes itself when the count returns to zero.
class UnknownObject {
public:
    UnknownObject();
    UnknownObject(const UnknownObject&) = delete;
    UnknownObject& operator=(const UnknownObject&) = delete;
    virtual ~UnknownObject();

    // Answers E_NOINTERFACE; every class adds the interfaces it implements.
    virtual HRESULT NonDelegatingQueryInterface(const IID& iid, void** object);
    virtual ULONG NonDelegatingAddRef();
    virtual ULONG NonDelegatingRelease();

    ULONG referenceCount() const { return references_.load(); }

private:
    std::atomic<ULONG> references_{0};
};

// Hands out `unknown` through `object` with a new reference; S_OK.
HRESULT GetInterface(IUnknown* unknown, void** object);

}  // namespace halvera::mediagraph

// Implements the three IUnknown methods of a class derived from
// UnknownObject by its NonDelegating ones.
#define MEDIAGRAPH_DECLARE_IUNKNOWN                                                  \
    ::halvera::mediagraph::HRESULT QueryInterface(const ::halvera::mediagraph::IID& iid, void** object) override { \
        return NonDelegatingQueryInterface(iid, object);                             \
    }                                                                                \
    ::halvera::mediagraph::ULONG AddRef() override { return NonDelegatingAddRef(); }          \
    ::halvera::mediagraph::ULONG Release() override { return NonDelegatingRelease(); }
