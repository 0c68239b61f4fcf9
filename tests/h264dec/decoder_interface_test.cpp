// The decoder's calls at their edges: missing arguments, pictures of another
// size than the attributes give, and the image enhancement.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/h264dec/decoder_fixtures.h"

namespace halvera::test {
namespace {

// Macroblock counts round down: 367 / 16 gives 22 and 303 / 16 gives 18, the same as for 352x288,
// while a width of 15 gives 0 and a height of 4096 gives 256.
TEST(DecoderInterface, AttributesCountWholeMacroblocksOfAPictureSize) {
    struct Case {
        std::uint32_t width, height, widthInMacroblocks, heightInMacroblocks;
    };
    for (const Case& size : {Case{352, 288, 22, 18}, Case{367, 303, 22, 18}, Case{15, 4096, 0, 256}}) {
        const DecoderAttributes attributes = H264DecAttributesForSize(size.width, size.height);
        // Only the words at index 2 and 3 depend on the picture size. The other six must come out
        // the same for all three sizes.
        const std::uint32_t expected[8] = {0, 0, size.widthInMacroblocks, size.heightInMacroblocks, 16, 17, 0, 0};
        for (int word = 0; word < 8; ++word)
            EXPECT_EQ(attributes.words[word], expected[word]) << size.width << "x" << size.height << " word " << word;
        const DecoderAttributes same =
            H264DecAttributesForMacroblocks(size.widthInMacroblocks, size.heightInMacroblocks);
        // Comparing the bytes of the whole structure also catches a difference that lies outside
        // the eight words checked above.
        EXPECT_EQ(std::memcmp(&same, &attributes, sizeof attributes), 0) << size.width << "x" << size.height;
    }
}

TEST(DecoderInterface, CreateWithoutAttributesGivesNoDecoder) { EXPECT_EQ(H264DecCreate(nullptr), nullptr); }

TEST(DecoderInterface, CreateTakesPicturesUpTo4096Square) {
    struct Case {
        std::uint32_t width, height;
        bool made;
    };
    // 4096 is 256 macroblocks and 4112 is 257, so the second and third cases go one macroblock
    // over the limit in one direction each. In the last case width times height would wrap to 256
    // in 32 bits, so a check of the area alone in that type would let it through.
    for (const Case& size : {Case{4096, 4096, true}, Case{4112, 16, false}, Case{16, 4112, false},
                             Case{0xFFFFFFF0u, 0xFFFFFFF0u, false}}) {
        ScopedDecoder decoder(H264DecAttributesForSize(size.width, size.height));
        EXPECT_EQ(decoder.get() != nullptr, size.made) << size.width << "x" << size.height;
    }
}

TEST(DecoderInterface, MissingArgumentsGiveNoPicture) {
    const TestRecording recording = loadTestRecording("cif");
    ScopedDecoder decoder(H264DecAttributesForSize(recording.width, recording.height));
    // The first unit of this recording is a key frame, so it can be decoded without any unit
    // before it.
    const std::vector<std::uint8_t>& unit = recording.units.front().bytes;
    const auto length = static_cast<uint32_t>(unit.size());
    DecodedPicture picture{};

    // Each of the four calls lacks just one argument and the rest are good, so a refusal can only
    // come from that one. A length of 0 counts as missing too.
    EXPECT_NE(H264DecAU(nullptr, unit.data(), length, 0, &picture, 0), 0);
    EXPECT_NE(H264DecAU(decoder.get(), nullptr, length, 0, &picture, 0), 0);
    EXPECT_NE(H264DecAU(decoder.get(), unit.data(), 0, 0, &picture, 0), 0);
    EXPECT_NE(H264DecAU(decoder.get(), unit.data(), length, 0, nullptr, 0), 0);
    // The decoder is still usable afterwards.
    EXPECT_EQ(H264DecAU(decoder.get(), unit.data(), length, 0, &picture, 0), 0);
    // Nothing is compared here: the test asks only that destroying a null handle returns.
    H264DecDestroy(nullptr);
}

TEST(DecoderInterface, PicturesOfAnotherMacroblockSizeAreNotHandedOut) {
    const TestRecording recording = loadTestRecording("cif");
    struct Case {
        std::uint32_t width, height;
    };
    // In macroblocks these are 44x36, 11x9, 22x19 and 23x18. The first two are far from the usual
    // 22x18 of CIF, the last two differ by a single row or column.
    for (const Case& attributes : {Case{704, 576}, Case{176, 144}, Case{352, 304}, Case{368, 288}}) {
        ScopedDecoder decoder(H264DecAttributesForSize(attributes.width, attributes.height));
        // The refusal has to last: one decoder gets five units in a row and must not give out a
        // picture for a later one either.
        for (std::size_t n = 0; n < 5; ++n) {
            DecodedPicture picture{};
            EXPECT_NE(decoder.decode(recording.units[n].bytes, picture), 0)
                << attributes.width << "x" << attributes.height << " unit " << n;
        }
    }
}

TEST(DecoderInterface, PictureOfTheSameMacroblockSizeIsReadableAtTheRoundedUpSize) {
    // A recording whose stated size lies within the last macroblock of the
    // stream's own: the caller reads its planes at the stated size.
    const TestRecording recording = loadTestRecording("cif");
    // Adding 15 to a size of whole macroblocks leaves the count as it was: 352 + 15 = 367, and 367
    // / 16 is still 22.
    ScopedDecoder decoder(H264DecAttributesForSize(recording.width + 15, recording.height + 15));
    DecodedPicture picture{};
    ASSERT_EQ(decoder.decode(recording.units.front().bytes, picture), 0);
    // For 352x288 this is 367 * 303 = 111201 bytes, more than the 101376 of the picture itself.
    const std::size_t luma = std::size_t{recording.width + 15u} * (recording.height + 15u);
    std::vector<std::uint8_t> copy(luma + luma / 2);
    // The copied bytes are never compared. What counts is that reading each plane up to the larger
    // size stays within readable memory.
    std::memcpy(copy.data(), picture.y, luma);
    std::memcpy(copy.data() + luma, picture.cr, luma / 4);
    std::memcpy(copy.data() + luma + luma / 4, picture.cb, luma / 4);
    // The checksum is taken at the recording's own size, which the reference was made for.
    EXPECT_EQ(pictureChecksum(picture, recording.width, recording.height), recording.referenceChecksums.front());
}

TEST(DecoderInterface, EnhancementKeepsThePictureAsDecoded) {
    const TestRecording recording = loadTestRecording("cif");
    ScopedDecoder decoder(H264DecAttributesForSize(recording.width, recording.height));
    // Units 1 and 2 are not key frames and are decoded after an enhancement call, so their
    // checksums also show that the call left the pictures they build on alone.
    for (std::size_t n = 0; n < 3; ++n) {
        DecodedPicture picture{};
        ASSERT_EQ(decoder.decode(recording.units[n].bytes, picture), 0);
        // This copies the plane pointers, not the pixels. The pointer checks below find exchanged
        // planes, and the checksum finds pixels changed in place.
        const DecodedPicture decoded = picture;
        H264DecImageEnhance(decoder.get(), &picture, 40);
        EXPECT_EQ(picture.y, decoded.y);
        EXPECT_EQ(picture.cb, decoded.cb);
        EXPECT_EQ(picture.cr, decoded.cr);
        EXPECT_EQ(pictureChecksum(picture, recording.width, recording.height), recording.referenceChecksums[n]);
    }
}

}  // namespace
}  // namespace halvera::test
