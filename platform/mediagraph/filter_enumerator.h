// Walks a fixed list of filters, one reference per filter handed out.
#pragma once

#include <vector>

#include "platform/mediagraph/com_ptr.h"
#include "platform/mediagraph/graph_interfaces.h"

namespace halvera::mediagraph {

class FilterEnumerator final : public UnknownObject, public IEnumFilters {
public:
    explicit FilterEnumerator(std::vector<ComPtr<IBaseFilter>> filters);

    MEDIAGRAPH_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;

private:
    std::vector<ComPtr<IBaseFilter>> filters_;
    std::size_t position_ = 0;
};

}  // namespace halvera::mediagraph
