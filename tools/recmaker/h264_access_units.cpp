#include "h264_access_units.h"

namespace halvera::recmaker {
namespace {

enum NalType : std::uint8_t {
    kSliceNonIdr = 1,
    kSliceIdr = 5,
    kSei = 6,
    kSps = 7,
    kPps = 8,
    kAccessUnitDelimiter = 9,
};

struct NalUnit {
    std::size_t begin;    // first byte of its start code
    std::size_t payload;  // first byte after the start code
    std::size_t end;
};

// NAL units with their start codes (three or four bytes).
std::vector<NalUnit> findNalUnits(std::span<const std::uint8_t> s) {
    std::vector<NalUnit> units;
    for (std::size_t i = 0; i + 3 <= s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) continue;
        const std::size_t begin = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
        if (!units.empty()) units.back().end = begin;
        units.push_back({begin, i + 3, s.size()});
        i += 2;
    }
    return units;
}

bool isSlice(std::uint8_t type) { return type == kSliceNonIdr || type == kSliceIdr; }

// first_mb_in_slice is 0 exactly when its Exp-Golomb code is the single bit 1.
bool startsPicture(std::span<const std::uint8_t> s, const NalUnit& nal) {
    return nal.payload + 1 < nal.end && (s[nal.payload + 1] & 0x80) != 0;
}

}  // namespace

std::vector<AccessUnit> splitAccessUnits(std::span<const std::uint8_t> stream) {
    std::vector<AccessUnit> units;
    bool currentHasSlice = false;
    for (const NalUnit& nal : findNalUnits(stream)) {
        if (nal.payload >= nal.end) continue;
        const auto type = static_cast<std::uint8_t>(stream[nal.payload] & 0x1F);
        const bool opensUnit =
            units.empty() || (currentHasSlice && (type == kAccessUnitDelimiter || type == kSei ||
                                                  type == kSps || type == kPps ||
                                                  (isSlice(type) && startsPicture(stream, nal))));
        if (opensUnit) {
            units.emplace_back();
            currentHasSlice = false;
        }
        AccessUnit& unit = units.back();
        unit.bytes.insert(unit.bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(nal.begin),
                          stream.begin() + static_cast<std::ptrdiff_t>(nal.end));
        if (isSlice(type)) currentHasSlice = true;
        if (type == kSliceIdr) unit.idr = true;
    }
    return units;
}

}  // namespace halvera::recmaker
