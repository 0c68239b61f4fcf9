// The start-code scan: where each NAL unit of an Annex B stream begins and
// ends, with three- and four-byte start codes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/h264dec/nal_units.h"

namespace halvera::h264dec {
namespace {

// Offsets into the stream: begin is the first byte of the start code, payload the first byte after
// it, and end one past the unit's last byte. The defaulted comparison lets whole vectors be
// compared.
struct Span {
    std::size_t begin, payload, end;
    bool operator==(const Span&) const = default;
};

TEST(NalUnits, FindsEachUnitFromItsStartCodeToTheNext) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::vector<Span> units;
    };
    // A unit ends where the next start code begins, and a fourth zero belongs to that code: in the
    // four-byte case the first unit ends at 5, not 6. A code with nothing after it still gives a
    // unit, with payload and end both 7.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"no start code", {0x00, 0x00, 0x02, 0x67}, {}},
        {"three-byte codes", {0x00, 0x00, 0x01, 0x67, 0xAA, 0x00, 0x00, 0x01, 0x68}, {{0, 3, 5}, {5, 8, 9}}},
        {"four-byte codes", {0x00, 0x00, 0x00, 0x01, 0x67, 0x00, 0x00, 0x00, 0x01, 0x65, 0x88}, {{0, 4, 5}, {5, 9, 11}}},
        {"bytes before the first code", {0xFF, 0x00, 0x00, 0x01, 0x09}, {{1, 4, 5}}},
        {"code at the very end", {0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x01}, {{0, 3, 4}, {4, 7, 7}}},
    };
    for (const Case& c : cases) {
        std::vector<Span> found;
        for (const NalUnit& unit : findNalUnits(c.stream)) found.push_back({unit.begin, unit.payload, unit.end});
        EXPECT_EQ(found, c.units) << c.name;
    }
}

TEST(NalUnits, TypeComesFromTheLowFiveBitsOfTheHeader) {
    const std::vector<std::uint8_t> stream = {0x00, 0x00, 0x01, 0x67, 0x00, 0x00, 0x01, 0x68,
                                              0x00, 0x00, 0x01, 0x65, 0x00, 0x00, 0x01, 0x41};
    const std::vector<NalUnit> units = findNalUnits(stream);
    ASSERT_EQ(units.size(), 4u);
    // Masking with 0x1F turns 0x67 into 7, 0x68 into 8, 0x65 into 5 and 0x41 into 1. The upper
    // three bits differ between these headers and must not matter.
    EXPECT_EQ(nalUnitType(stream, units[0]), NalUnitType::SequenceParameterSet);
    EXPECT_EQ(nalUnitType(stream, units[1]), NalUnitType::PictureParameterSet);
    EXPECT_EQ(nalUnitType(stream, units[2]), NalUnitType::SliceIdr);
    EXPECT_EQ(nalUnitType(stream, units[3]), NalUnitType::SliceNonIdr);
    EXPECT_TRUE((NalUnit{4, 7, 7}).empty());
}

}  // namespace
}  // namespace halvera::h264dec
