// Walks the pins of a filter, one reference per pin handed out.
#pragma once

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::mediagraph {

class BaseFilter;

class PinEnumerator final : public UnknownObject, public IEnumPins {
public:
    explicit PinEnumerator(BaseFilter* filter);
    ~PinEnumerator() override;

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;

private:
    BaseFilter* filter_;  // referenced for the enumerator's life
    int position_ = 0;
};

}  // namespace halvera::mediagraph
