// Finds a filter's first pin of one direction that is not connected.
#pragma once

#include "platform/mediagraph/filter_interfaces.h"

namespace halvera::audio {

// E_POINTER when `filter` or `pin` is null; the failure of EnumPins; E_FAIL
// when every pin of that direction is connected; otherwise S_OK with the
// pin, whose reference the caller releases.
mediagraph::HRESULT getUnconnectedPin(mediagraph::IBaseFilter* filter, mediagraph::PIN_DIRECTION direction,
                                      mediagraph::IPin** pin);

}  // namespace halvera::audio
