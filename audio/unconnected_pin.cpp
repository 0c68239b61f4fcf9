/*
 * Walks the filter's pins in enumeration order and hands out the first of the wanted direction
 * whose ConnectedTo fails, which is how a free pin answers.
 */
#include "audio/unconnected_pin.h"

#include "platform/mediagraph/com_ptr.h"

namespace halvera::audio {

using namespace halvera::mediagraph;

HRESULT getUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
    if (pin == nullptr || filter == nullptr) return E_POINTER;
    *pin = nullptr;
    ComPtr<IEnumPins> pins;
    const HRESULT hr = filter->EnumPins(pins.put());
    if (FAILED(hr)) return hr;
    IPin* candidate = nullptr;
    while (pins->Next(1, &candidate, nullptr) == S_OK) {
        // Releases each rejected candidate at the end of its turn; detach below passes the chosen
        // pin's reference to the caller instead.
        ComPtr<IPin> held = ComPtr<IPin>::attach(candidate);
        PIN_DIRECTION candidateDirection;
        if (SUCCEEDED(held->QueryDirection(&candidateDirection)) && candidateDirection == direction) {
            ComPtr<IPin> partner;
            if (FAILED(held->ConnectedTo(partner.put()))) {
                *pin = held.detach();
                return S_OK;
            }
        }
    }
    return E_FAIL;
}

}  // namespace halvera::audio
