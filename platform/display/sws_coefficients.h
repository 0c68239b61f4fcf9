// libswscale's coefficient tables for the colour matrices a stream signals,
// shared by every conversion that reads them.
#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/display/picture_colours.h"

namespace halvera::display {

inline int swsColourspace(ColourMatrix matrix) {
    switch (matrix) {
        case ColourMatrix::Bt601: return SWS_CS_ITU601;
        case ColourMatrix::Bt709: return SWS_CS_ITU709;
        case ColourMatrix::Fcc: return SWS_CS_FCC;
        case ColourMatrix::Smpte240m: return SWS_CS_SMPTE240M;
        case ColourMatrix::Bt2020: return SWS_CS_BT2020;
    }
    return SWS_CS_ITU601;
}

// sws_getCoefficients' table for `matrix`.
inline const int* swsCoefficients(ColourMatrix matrix) { return sws_getCoefficients(swsColourspace(matrix)); }

}  // namespace halvera::display
