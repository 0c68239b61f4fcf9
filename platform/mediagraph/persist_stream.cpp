/*
 * Frames a filter's saved state as a four-byte version followed by whatever the derived class
 * reads or writes in its overrides.
 */
#include "platform/mediagraph/persist_stream.h"

namespace halvera::mediagraph {

namespace {
constexpr ULONG versionBytes = sizeof(int32_t);
}

// S_FALSE is also a success code, so callers must compare with S_OK.
HRESULT PersistStream::IsDirty() { return S_FALSE; }

HRESULT PersistStream::Load(IStream* stream) {
    if (stream == nullptr) return E_POINTER;
    int32_t version = 0;
    ULONG read = 0;
    HRESULT hr = stream->Read(&version, versionBytes, &read);
    if (FAILED(hr)) return hr;
    // A short read can still report success: with 2 bytes left, this stops before ReadFromStream.
    if (read != versionBytes) return E_FAIL;
    return ReadFromStream(stream);
}

HRESULT PersistStream::Save(IStream* stream, bool /*clearDirty*/) {
    if (stream == nullptr) return E_POINTER;
    const int32_t version = GetSoftwareVersion();
    ULONG written = 0;
    HRESULT hr = stream->Write(&version, versionBytes, &written);
    if (FAILED(hr)) return hr;
    return WriteToStream(stream);
}

// Yields 4 with the default SizeMax of 0.
HRESULT PersistStream::GetSizeMax(uint64_t* size) {
    if (size == nullptr) return E_POINTER;
    *size = versionBytes + SizeMax();
    return S_OK;
}

}  // namespace halvera::mediagraph
