/*
 * Hands out a filter's pins by index, asking the filter on each call instead of keeping a list, so
 * the filter must stay referenced while the enumerator lives.
 */
#include "platform/mediagraph/pin_enumerator.h"

#include <algorithm>

#include "platform/mediagraph/base_filter.h"
#include "platform/mediagraph/base_pin.h"

namespace halvera::mediagraph {

PinEnumerator::PinEnumerator(BaseFilter* filter) : filter_(filter) { filter_->AddRef(); }

PinEnumerator::~PinEnumerator() { filter_->Release(); }

HRESULT PinEnumerator::NonDelegatingQueryInterface(const IID& iid, void** object) {
    if (iid == IID_IEnumPins || iid == IID_IUnknown) return GetInterface(static_cast<IEnumPins*>(this), object);
    return UnknownObject::NonDelegatingQueryInterface(iid, object);
}

HRESULT PinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (pins == nullptr) return E_POINTER;
    // Without `fetched`, a caller asking for several pins could not tell how many entries were
    // filled.
    if (fetched == nullptr && count > 1) return E_INVALIDARG;
    ULONG taken = 0;
    while (taken < count) {
        BasePin* pin = filter_->GetPin(position_);
        if (pin == nullptr) break;
        ++position_;
        pin->AddRef();
        pins[taken++] = pin;
    }
    if (fetched != nullptr) *fetched = taken;
    // With 3 pins and position_ 2, asking for 2 yields one pin and S_FALSE.
    return taken == count ? S_OK : S_FALSE;
}

HRESULT PinEnumerator::Skip(ULONG count) {
    // Stops just past the last pin: from position 1 of 3, skipping 5 wants 6, ends at 3 and
    // returns S_FALSE.
    const int wanted = position_ + static_cast<int>(count);
    position_ = std::min(wanted, filter_->GetPinCount());
    return wanted == position_ ? S_OK : S_FALSE;
}

HRESULT PinEnumerator::Reset() {
    position_ = 0;
    return S_OK;
}

}  // namespace halvera::mediagraph
