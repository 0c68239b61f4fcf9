// A damaged unit gives no picture and no crash; from the next key frame on
// the pictures are whole again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "tests/h264dec/decoder_fixtures.h"

namespace halvera::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes truncatedToHalf(const Bytes& unit) { return {unit.begin(), unit.begin() + static_cast<long>(unit.size() / 2)}; }

// Room for a four-byte start code and the one-byte NAL header, with no payload after them. The
// unit must have at least five bytes.
Bytes cutAfterFirstNalHeader(const Bytes& unit) { return {unit.begin(), unit.begin() + 5}; }

// Replaces the middle half and keeps both ends: of 1000 bytes, 250 to 749 change. The fixed seed
// makes the damage the same on every run.
Bytes middleOverwritten(const Bytes& unit) {
    Bytes damaged = unit;
    std::mt19937 random(7);
    for (std::size_t i = damaged.size() / 4; i < damaged.size() * 3 / 4; ++i)
        damaged[i] = static_cast<std::uint8_t>(random() | 0x01);  // never a start code
    return damaged;
}

Bytes noise(const Bytes& unit) {
    Bytes damaged(unit.size());
    std::mt19937 random(11);
    for (std::uint8_t& byte : damaged) byte = static_cast<std::uint8_t>(random());
    return damaged;
}

Bytes singleByte(const Bytes&) { return {0x00}; }

struct Damage {
    const char* name;
    std::size_t unit;
    std::function<Bytes(const Bytes&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name << " at unit " << damage.unit; }

class DamagedUnit : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedUnit, GivesNoPictureAndDecodingRecoversAtTheNextKeyFrame) {
    // Static, so the recording is read once and shared by all the cases.
    static const TestRecording recording = loadTestRecording("cif");
    const Damage& damage = GetParam();
    // Key frames are expected every 50 units: damage at 20 recovers at 50, damage at 50 only at
    // 100. The asserts below confirm that such a unit exists and is a key frame.
    const std::size_t nextKeyFrame = (damage.unit / 50 + 1) * 50;
    ASSERT_LT(nextKeyFrame, recording.units.size());
    ASSERT_TRUE(recording.units[nextKeyFrame].isKeyFrame());

    // One decoder runs through the whole recording, so recovery has to happen without creating it
    // anew.
    ScopedDecoder decoder(H264DecAttributesForSize(recording.width, recording.height));
    for (std::size_t n = 0; n < recording.units.size(); ++n) {
        DecodedPicture picture{};
        if (n == damage.unit) {
            EXPECT_NE(decoder.decode(damage.apply(recording.units[n].bytes), picture), 0);
            continue;
        }
        const int32_t result = decoder.decode(recording.units[n].bytes, picture);
        // Units between the damage and the next key frame are still decoded, but their results are
        // not checked: they may predict from the picture that was lost.
        if (n < damage.unit || n >= nextKeyFrame) {
            ASSERT_EQ(result, 0) << "unit " << n;
            EXPECT_EQ(pictureChecksum(picture, recording.width, recording.height), recording.referenceChecksums[n])
                << "picture " << n;
        }
    }
}

// Damage to unit 0 leaves the decoder with no good picture before it; the other cases strike after
// intact units.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedUnit,
    ::testing::Values(Damage{"PFrameTruncated", 20, truncatedToHalf}, Damage{"KeyFrameTruncated", 50, truncatedToHalf},
                      Damage{"PFrameOverwritten", 30, middleOverwritten},
                      Damage{"KeyFrameOverwritten", 0, middleOverwritten},
                      Damage{"PFrameCutAfterNalHeader", 10, cutAfterFirstNalHeader},
                      Damage{"KeyFrameCutAfterNalHeader", 50, cutAfterFirstNalHeader},
                      Damage{"Noise", 60, noise}, Damage{"SingleByte", 70, singleByte}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvera::test
