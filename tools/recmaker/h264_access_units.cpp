/*
 * Cuts an H.264 byte stream into access units, reads the picture size from them and pads a unit to
 * a wanted length. The splitter gathers the NAL units of one picture, with the parameter sets
 * before it, into one AccessUnit; the other two functions work on such units.
 */
#include "tools/recmaker/h264_access_units.h"

#include <stdexcept>
#include <string>

#include "platform/h264dec/nal_units.h"
#include "platform/h264dec/picture_order.h"

namespace halvera::recmaker {
namespace {

using h264dec::NalUnit;
using h264dec::NalUnitType;

// Start code, NAL header and the RBSP stop bit's byte: the shortest filler
// data NAL unit.
constexpr std::size_t kShortestFiller = 5;
constexpr std::uint8_t kFillerDataHeader = 12;  // nal_ref_idc 0, type 12
constexpr std::uint8_t kFillerByte = 0xFF;
constexpr std::uint8_t kStopBitByte = 0x80;

bool isSlice(NalUnitType type) { return type == NalUnitType::SliceNonIdr || type == NalUnitType::SliceIdr; }

// first_mb_in_slice is 0 exactly when its Exp-Golomb code is the single bit 1.
bool startsPicture(std::span<const std::uint8_t> s, const NalUnit& nal) {
    // The slice header follows the one-byte NAL header, and a unit too short to have one starts no
    // picture.
    return nal.payload + 1 < nal.end && (s[nal.payload + 1] & 0x80) != 0;
}

bool opensAccessUnit(NalUnitType type) {
    return type == NalUnitType::AccessUnitDelimiter || type == NalUnitType::Sei ||
           type == NalUnitType::SequenceParameterSet || type == NalUnitType::PictureParameterSet;
}

}  // namespace

std::vector<AccessUnit> splitAccessUnits(std::span<const std::uint8_t> stream) {
    std::vector<AccessUnit> units;
    bool currentHasSlice = false;
    for (const NalUnit& nal : h264dec::findNalUnits(stream)) {
        if (nal.empty()) continue;
        const NalUnitType type = h264dec::nalUnitType(stream, nal);
        // Until the current unit has a slice, everything joins it, so SPS, PPS and IDR slice stay
        // together. After that, a further slice of the same picture still joins, while a parameter
        // set or a picture's first slice opens the next unit.
        const bool opensUnit =
            units.empty() || (currentHasSlice && (opensAccessUnit(type) || (isSlice(type) && startsPicture(stream, nal))));
        if (opensUnit) {
            units.emplace_back();
            currentHasSlice = false;
        }
        AccessUnit& unit = units.back();
        unit.bytes.insert(unit.bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(nal.begin),
                          stream.begin() + static_cast<std::ptrdiff_t>(nal.end));
        if (isSlice(type)) currentHasSlice = true;
        if (type == NalUnitType::SliceIdr) unit.idr = true;
    }
    return units;
}

std::optional<PictureSize> codedPictureSize(const std::vector<AccessUnit>& units) {
    h264dec::PictureOrderParser parser({});
    for (const AccessUnit& unit : units) {
        const h264dec::UnitOrder order = parser.parse(unit.bytes);
        // Sizes outside 1 to 65535 are passed over before the casts could cut them short.
        if (order.width > 0 && order.height > 0 && order.width <= UINT16_MAX && order.height <= UINT16_MAX)
            return PictureSize{static_cast<std::uint16_t>(order.width), static_cast<std::uint16_t>(order.height)};
    }
    return std::nullopt;
}

void padToLength(AccessUnit& unit, std::size_t length) {
    std::vector<std::uint8_t>& bytes = unit.bytes;
    if (bytes.size() > length)
        throw std::invalid_argument("the unit is " + std::to_string(bytes.size()) + " bytes, longer than " +
                                    std::to_string(length));
    const std::size_t padding = length - bytes.size();
    if (padding == 0) return;
    if (padding < kShortestFiller) {
        // Too few bytes for a filler NAL unit, so zeros are added, which the byte stream format
        // allows after a NAL unit.
        bytes.insert(bytes.end(), padding, 0);
        return;
    }
    // Ten bytes of padding become 4 of start code and header, 5 of 0xFF and the stop byte.
    bytes.insert(bytes.end(), {0, 0, 1, kFillerDataHeader});
    bytes.insert(bytes.end(), padding - kShortestFiller, kFillerByte);
    bytes.push_back(kStopBitByte);
}

}  // namespace halvera::recmaker
