/*
 * Scans once for the bytes 00 00 01, closing each unit where the next start code begins.
 */
#include "platform/h264dec/nal_units.h"

namespace halvera::h264dec {

std::vector<NalUnit> findNalUnits(std::span<const std::uint8_t> s) {
    std::vector<NalUnit> units;
    for (std::size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) continue;
        // In 00 00 00 01 the match is at i = 1, so begin steps back to 0.
        const std::size_t begin = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
        if (!units.empty()) units.back().end = begin;
        units.push_back({begin, i + 3, s.size()});
        i += 2;
    }
    return units;
}

}  // namespace halvera::h264dec
