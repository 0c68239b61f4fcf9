/*
 * Hands out a fixed vector of filters in order, with one cursor shared by Next, Skip and Reset.
 */
#include "platform/mediagraph/filter_enumerator.h"

#include <algorithm>

namespace halvera::mediagraph {

FilterEnumerator::FilterEnumerator(std::vector<ComPtr<IBaseFilter>> filters) : filters_(std::move(filters)) {}

HRESULT FilterEnumerator::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IEnumFilters || iid == IID_IUnknown) {
        return GetInterface(static_cast<IEnumFilters*>(this), object);
    }
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

HRESULT FilterEnumerator::Next(ULONG count, IBaseFilter** filters, ULONG* fetched) {
    if (filters == nullptr) return E_POINTER;
    // Without `fetched`, a caller asking for several could not tell how many arrived.
    if (fetched == nullptr && count > 1) return E_INVALIDARG;
    ULONG taken = 0;
    while (taken < count && position_ < filters_.size()) {
        IBaseFilter* filter = filters_[position_++].get();
        // The caller gets a reference of its own, separate from the one the vector holds.
        filter->AddRef();
        filters[taken++] = filter;
    }
    if (fetched != nullptr) *fetched = taken;
    return taken == count ? S_OK : S_FALSE;
}

HRESULT FilterEnumerator::Skip(ULONG count) {
    const std::size_t wanted = position_ + count;
    // With three filters and the cursor at 2, Skip(2) wants 4, stops at 3 and answers S_FALSE.
    position_ = std::min(wanted, filters_.size());
    return wanted == position_ ? S_OK : S_FALSE;
}

HRESULT FilterEnumerator::Reset() {
    position_ = 0;
    return S_OK;
}

}  // namespace halvera::mediagraph
