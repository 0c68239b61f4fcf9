// Globally unique identifiers: interface ids, class ids, media types.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace halvera::mediagraph {

struct GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    std::array<uint8_t, 8> data4;

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string toString(const GUID& guid);

}  // namespace halvera::mediagraph
