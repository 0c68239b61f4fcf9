// What a stream says of its colours reaches the snapshot's conversion: the
// decoder hands on the matrix code and range of the stream's signal, and
// they read as the colour description a snapshot is converted with.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/picture_colours.h"
#include "platform/h264dec/h264dec.h"

namespace halvera::video {
namespace {

using display::ColourMatrix;
using display::ColourRange;

struct StreamCase {
    const char* name;  // the stream's file in the fixtures, without ".264"
    std::uint8_t matrixCoefficients;
    std::uint8_t fullRange;
    display::PictureColours colours;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class SignalledColours : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SignalledColours, TheDecodedPictureCarriesTheStreamsSignal) {
    const StreamCase& c = GetParam();
    std::ifstream file(std::string(HALVERA_VIDEO_FIXTURES) + "/" + c.name + ".264", std::ios::binary);
    ASSERT_TRUE(file) << c.name;
    const std::vector<std::uint8_t> unit{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(unit.empty());

    const DecoderAttributes attributes = H264DecAttributesForSize(64, 48);
    H264DecHandle decoder = H264DecCreate(&attributes);
    ASSERT_NE(decoder, nullptr);
    DecodedPicture picture{};
    const std::int32_t result =
        H264DecAU(decoder, unit.data(), static_cast<std::uint32_t>(unit.size()), 0, &picture, 0);
    H264DecDestroy(decoder);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(picture.matrix_coefficients, c.matrixCoefficients);
    EXPECT_EQ(picture.full_range, c.fullRange);
    EXPECT_EQ(display::coloursFromSignal(picture.matrix_coefficients, picture.full_range != 0), c.colours);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SignalledColours,
    ::testing::Values(StreamCase{"unsignalled", 2, 0, {ColourMatrix::Bt601, ColourRange::Limited}},
                      StreamCase{"bt709_full", 1, 1, {ColourMatrix::Bt709, ColourRange::Full}},
                      StreamCase{"smpte170m_limited", 6, 0, {ColourMatrix::Bt601, ColourRange::Limited}}),
    [](const ::testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace halvera::video
