// Result codes of the media-graph layer, with the values Windows gives them.
#pragma once

#include <cstdint>

namespace halvera::mediagraph {

using HRESULT = int32_t;
using ULONG = uint32_t;

// Codes are written as unsigned bits and become negative when the top bit is set: 0x80004005 turns
// into -2147467259.
constexpr HRESULT hresultOf(uint32_t bits) { return static_cast<HRESULT>(bits); }

// Tests the sign only, so S_FALSE and the VFW_S codes count as success. Compare with S_OK where
// the difference matters, as loops over an enumerator's Next do.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
// Success with a reservation: the filter enumerator uses it for fewer items than asked, media
// samples for a flag that is not set.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = hresultOf(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = hresultOf(0x80004002u);
inline constexpr HRESULT E_POINTER = hresultOf(0x80004003u);
inline constexpr HRESULT E_ABORT = hresultOf(0x80004004u);
inline constexpr HRESULT E_FAIL = hresultOf(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = hresultOf(0x8000FFFFu);
// The 0x8007 prefix wraps a Win32 error number in the low 16 bits, here 0x0E, or 14.
inline constexpr HRESULT E_OUTOFMEMORY = hresultOf(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = hresultOf(0x80070057u);
inline constexpr HRESULT E_PROP_ID_UNSUPPORTED = hresultOf(0x80070490u);
inline constexpr HRESULT E_PROP_SET_UNSUPPORTED = hresultOf(0x80070492u);

inline constexpr HRESULT REGDB_E_CLASSNOTREG = hresultOf(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = hresultOf(0x800401F0u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresultOf(0x80040110u);

inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = hresultOf(0x00040103u);
// Differs from VFW_E_DUPLICATE_NAME only in the top bit: here the filter was added under a changed
// name, there it was not added.
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = hresultOf(0x0004022Du);
inline constexpr HRESULT VFW_S_PARTIAL_RENDER = hresultOf(0x00040242u);
inline constexpr HRESULT VFW_S_CANT_CUE = hresultOf(0x00040268u);

// The VFW_E codes share the prefix 0x8004 and are listed in ascending order.
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = hresultOf(0x80040200u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = hresultOf(0x80040204u);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = hresultOf(0x80040207u);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = hresultOf(0x80040208u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = hresultOf(0x80040209u);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = hresultOf(0x8004020Au);
inline constexpr HRESULT VFW_E_RUNTIME_ERROR = hresultOf(0x8004020Bu);
inline constexpr HRESULT VFW_E_BUFFER_NOTSET = hresultOf(0x8004020Cu);
// Also the answer of a media sample to a negative data length.
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = hresultOf(0x8004020Du);
inline constexpr HRESULT VFW_E_BADALIGN = hresultOf(0x8004020Eu);
inline constexpr HRESULT VFW_E_ALREADY_COMMITTED = hresultOf(0x8004020Fu);
inline constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = hresultOf(0x80040210u);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = hresultOf(0x80040211u);
inline constexpr HRESULT VFW_E_SIZENOTSET = hresultOf(0x80040212u);
inline constexpr HRESULT VFW_E_NOT_FOUND = hresultOf(0x80040216u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = hresultOf(0x80040217u);
// Render gives this in place of the two type errors, VFW_E_NO_ACCEPTABLE_TYPES and
// VFW_E_TYPE_NOT_ACCEPTED.
inline constexpr HRESULT VFW_E_CANNOT_RENDER = hresultOf(0x80040218u);
inline constexpr HRESULT VFW_E_NOT_STOPPED = hresultOf(0x80040224u);
inline constexpr HRESULT VFW_E_WRONG_STATE = hresultOf(0x80040227u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = hresultOf(0x8004022Au);
inline constexpr HRESULT VFW_E_DUPLICATE_NAME = hresultOf(0x8004022Du);
inline constexpr HRESULT VFW_E_TIMEOUT = hresultOf(0x8004022Eu);
// A media sample answers this until a start time has been set.
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = hresultOf(0x80040249u);
inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = hresultOf(0x80040256u);

}  // namespace halvera::mediagraph
