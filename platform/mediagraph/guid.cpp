/*
 * Formats a GUID as braced hexadecimal text.
 */
#include "platform/mediagraph/guid.h"

#include <cstdio>

namespace halvera::mediagraph {

std::string toString(const GUID& guid) {
    // Two braces, 32 digits and four hyphens make 38 characters, 39 with the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.data1, guid.data2, guid.data3, guid.data4[0], guid.data4[1],
                  guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
                  guid.data4[7]);
    return text;
}

}  // namespace halvera::mediagraph
