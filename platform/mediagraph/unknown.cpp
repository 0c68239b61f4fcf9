/*
 * Counts live objects across the process from constructor to destructor, and keeps each object's
 * own reference count, deleting the object when a release brings that count to zero.
 */
#include "platform/mediagraph/unknown.h"

namespace halvera::mediagraph {

namespace {
std::atomic<long> liveObjects{0};
}

long liveObjectCount() { return liveObjects.load(); }

UnknownObject::UnknownObject() { ++liveObjects; }

UnknownObject::~UnknownObject() { --liveObjects; }

HRESULT UnknownObject::NonDelegatingQueryInterface(const IID&, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG UnknownObject::NonDelegatingAddRef() { return ++references_; }

ULONG UnknownObject::NonDelegatingRelease() {
    // The new count is kept in a local because references_ no longer exists once the object has
    // deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT GetInterface(IUnknown* unknown, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = unknown;
    unknown->AddRef();
    return S_OK;
}

}  // namespace halvera::mediagraph
