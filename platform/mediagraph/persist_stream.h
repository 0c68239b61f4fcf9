// Saving and loading a filter through a byte stream: a version number
// followed by whatever the filter writes of its own.
#pragma once

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::mediagraph {

class PersistStream : public IPersistStream {
public:
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, bool clearDirty) override;
    HRESULT GetSizeMax(uint64_t* size) override;

    void setDirty(bool dirty) { dirty_ = dirty; }
    int32_t loadedVersion() const { return loadedVersion_; }

protected:
    ~PersistStream() = default;

    // The filter's own part; the defaults save and load nothing.
    virtual int32_t GetSoftwareVersion() { return 0; }
    virtual HRESULT WriteToStream(IStream*) { return S_OK; }
    virtual HRESULT ReadFromStream(IStream*) { return S_OK; }
    virtual uint64_t SizeMax() { return 0; }

private:
    bool dirty_ = false;
    int32_t loadedVersion_ = 0;
};

}  // namespace halvera::mediagraph
