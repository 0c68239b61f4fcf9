// What the audio renderer still holds, and dropping it: the interface a
// writer uses to keep the renderer's queue short and to drop the sound of a
// place it leaves. The renderer answers it, and so does the graph, on
// behalf of the renderer it holds.
#pragma once

#include <cstdint>

#include "platform/mediagraph/guid.h"
#include "platform/mediagraph/unknown.h"

namespace halvera::mediagraph {

// This graph's own identifier.
inline constexpr IID IID_IAudioRendererStatistics{
    0xBAAD1057, 0x4A32, 0x4A9E, {0x93, 0x8E, 0x21, 0x12, 0x30, 0xE6, 0xE2, 0x55}};

struct IAudioRendererStatistics : IUnknown {
    static constexpr const IID& uuid = IID_IAudioRendererStatistics;
    // Bytes written but not yet heard: the queue plus what the device has
    // taken to play out; VFW_E_NOT_CONNECTED without an open device.
    virtual HRESULT GetQueuedBytes(uint32_t* bytes) = 0;
    // Drops every byte not yet heard; VFW_E_NOT_CONNECTED while the input
    // is not connected, S_FALSE while stopped (nothing is held then).
    virtual HRESULT Flush() = 0;

protected:
    ~IAudioRendererStatistics() = default;
};

}  // namespace halvera::mediagraph
