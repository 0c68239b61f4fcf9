// Saving and loading a filter through a byte stream: a version number
// followed by whatever the filter writes of its own. Nothing changes a
// filter's saved part after it is made, so it is never dirty.
#pragma once

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::mediagraph {

class PersistStream : public IPersistStream {
public:
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, bool clearDirty) override;
    HRESULT GetSizeMax(uint64_t* size) override;

protected:
    ~PersistStream() = default;

    // The filter's own part; the defaults save and load nothing.
    virtual int32_t GetSoftwareVersion() { return 0; }
    virtual HRESULT WriteToStream(IStream*) { return S_OK; }
    virtual HRESULT ReadFromStream(IStream*) { return S_OK; }
    virtual uint64_t SizeMax() { return 0; }
};

}  // namespace halvera::mediagraph
