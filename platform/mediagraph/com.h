// The part of COM the media graph needs: entering and leaving it on a
// thread, and creating objects by class identifier.
#pragma once

#include <cstdint>

#include "platform/mediagraph/unknown.h"

namespace halvera::mediagraph {

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;

// S_OK the first time on a thread, S_FALSE when already entered.
HRESULT CoInitialize(void* reserved);
// Leaves once; does nothing on a thread that has not entered.
void CoUninitialize();

// CO_E_NOTINITIALIZED on a thread that has not entered COM;
// REGDB_E_CLASSNOTREG for an unknown class; CLASS_E_NOAGGREGATION with an
// outer object; otherwise the class's answer for `iid`.
HRESULT CoCreateInstance(const CLSID& classId, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object);

// Makes a new object of one class and asks it for `iid`.
using ClassFactory = HRESULT (*)(const IID& iid, void** object);

// Puts `factory` in place for `classId` (none removes the class) and gives
// back the one it replaces. CLSID_FilterGraph is there from the start.
ClassFactory registerClass(const CLSID& classId, ClassFactory factory);

}  // namespace halvera::mediagraph
