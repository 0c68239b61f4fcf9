// Every stored unit of a recording without B-frames gives its own picture at
// once, equal to ffmpeg's decode of the same elementary stream.
#include <gtest/gtest.h>

#include "tests/h264dec/decoder_fixtures.h"

namespace halvera::test {
namespace {

// The parameter is the name of a recording, so each TEST_P below runs once for every name in the
// instantiation at the end.
class ReferenceDecode : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceDecode, UnitNGivesPictureNEqualToTheReference) {
    const TestRecording recording = loadTestRecording(GetParam());
    // Without this check an empty recording would pass, as the loop below would have nothing to
    // compare.
    ASSERT_FALSE(recording.units.empty());
    ASSERT_EQ(recording.units.size(), recording.referenceChecksums.size());

    ScopedDecoder decoder(H264DecAttributesForSize(recording.width, recording.height));
    ASSERT_NE(decoder.get(), nullptr);
    for (std::size_t n = 0; n < recording.units.size(); ++n) {
        DecodedPicture picture{};
        // A failed unit ends the test, because later units are predicted from earlier pictures and
        // would only repeat the failure.
        ASSERT_EQ(decoder.decode(recording.units[n].bytes, picture), 0) << "unit " << n;
        EXPECT_EQ(picture.width, recording.width);
        EXPECT_EQ(picture.height, recording.height);
        EXPECT_EQ(pictureChecksum(picture, recording.width, recording.height), recording.referenceChecksums[n])
            << "picture " << n;
    }
}

TEST_P(ReferenceDecode, KeyFramesComeEveryFiftyUnits) {
    const TestRecording recording = loadTestRecording(GetParam());
    // With 50 units or fewer, unit 0 would be the only key frame expected, and the distance to the
    // next one would go unchecked.
    ASSERT_GT(recording.units.size(), 50u);
    for (std::size_t n = 0; n < recording.units.size(); ++n)
        EXPECT_EQ(recording.units[n].isKeyFrame(), n % 50 == 0) << "unit " << n;
}

INSTANTIATE_TEST_SUITE_P(Recordings, ReferenceDecode, ::testing::Values("cif", "d1"));

}  // namespace
}  // namespace halvera::test
