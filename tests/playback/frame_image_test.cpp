// The kept picture: its layout, the buffer growing to the run's picture,
// and pictures too large to keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "playback/frame_image.h"

namespace halvera::playback {
namespace {

// Each plane has its own value, and the first and last byte of each is checked, so swapped or
// shifted planes fail. For 352x288, Cr starts at 101376, Cb at 126720, and the picture ends at
// 152064.
TEST(FrameImageTest, KeepsLumaThenCrThenCb) {
    FrameImage image;
    const std::size_t area = 352 * 288;
    const std::vector<std::uint8_t> luma(area, 1), cr(area / 4, 2), cb(area / 4, 3);
    image.store(luma.data(), cr.data(), cb.data(), 352, 288);
    EXPECT_EQ(image.frameImageBytes(), 152'064);
    image.read([&](std::span<const std::uint8_t> picture) {
        // An ASSERT leaves only this lambda, but that is enough to keep the indexing below within
        // the span.
        ASSERT_EQ(picture.size(), 152'064u);
        EXPECT_EQ(picture[0], 1);
        EXPECT_EQ(picture[area - 1], 1);
        EXPECT_EQ(picture[area], 2);
        EXPECT_EQ(picture[5 * area / 4 - 1], 2);
        EXPECT_EQ(picture[5 * area / 4], 3);
        EXPECT_EQ(picture[3 * area / 2 - 1], 3);
    });
}

// Pictures beyond the first buffer's D1 size grow it, up to the largest
// picture the decoder accepts; each is kept whole, plane for plane.
TEST(FrameImageTest, GrowsToTheRunsPicture) {
    // A picture takes width * height * 3 / 2 bytes. Four more luma pixels than the exact fit add
    // six bytes, 1622016 becoming 1622022, and the capacity is expected to grow to just that size.
    const struct {
        const char* name;
        std::size_t width;
        std::size_t height;
        std::size_t capacityAfter;
    } cases[] = {
        {"D1 fits the first buffer", 704, 576, FrameImage::initialCapacity},
        {"the first buffer exactly", 1'081'344, 1, FrameImage::initialCapacity},
        {"four pixels more", 1'081'348, 1, 1'622'022},
        {"1080p", 1920, 1080, 3'110'400},
        {"the decoder's largest", 4096, 4096, FrameImage::largestBytes},
    };
    for (const auto& c : cases) {
        // A new image for each row, so growth is measured from the first buffer and not from the
        // row before.
        FrameImage image;
        const std::size_t area = c.width * c.height;
        std::vector<std::uint8_t> luma(area), cr(area / 4, 2), cb(area / 4, 3);
        // The product repeats every 256 bytes; the quotient adds one for every 4096, so a block
        // copied to the wrong place shows. Byte 0 is 0 and byte 4096 is 1.
        for (std::size_t i = 0; i < area; ++i) luma[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        image.store(luma.data(), cr.data(), cb.data(), static_cast<std::uint32_t>(c.width),
                    static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(image.frameImageBytes(), static_cast<std::int32_t>(3 * area / 2)) << c.name;
        EXPECT_EQ(image.capacity(), c.capacityAfter) << c.name;
        image.read([&](std::span<const std::uint8_t> picture) {
            ASSERT_EQ(picture.size(), 3 * area / 2) << c.name;
            EXPECT_TRUE(std::equal(luma.begin(), luma.end(), picture.begin())) << c.name;
            EXPECT_EQ(picture[area], 2) << c.name;
            EXPECT_EQ(picture[3 * area / 2 - 1], 3) << c.name;
        });
        // A smaller picture after a larger one keeps the grown buffer.
        image.store(luma.data(), cr.data(), cb.data(), 352, 288);
        EXPECT_EQ(image.frameImageBytes(), 152'064) << c.name;
        EXPECT_EQ(image.capacity(), c.capacityAfter) << c.name;
    }
}

// Stores a small picture first, 64 + 16 + 16 = 96 bytes, so the zero afterwards shows that a
// refused picture also drops the one kept before. 4096x4097 is one row beyond the largest accepted
// size, and the 64-byte planes are far too short to be read at that size.
TEST(FrameImageTest, PictureLargerThanTheDecoderTakesIsNotKept) {
    FrameImage image;
    const std::vector<std::uint8_t> plane(64, 9);
    image.store(plane.data(), plane.data(), plane.data(), 8, 8);
    ASSERT_EQ(image.frameImageBytes(), 96);
    // The size alone refuses it; no plane is read.
    image.store(plane.data(), plane.data(), plane.data(), 4096, 4097);
    EXPECT_EQ(image.frameImageBytes(), 0);
    EXPECT_EQ(image.capacity(), FrameImage::initialCapacity);
    image.read([](std::span<const std::uint8_t> picture) { EXPECT_TRUE(picture.empty()); });
}

// The 96 bytes are checked before clear, so the zero after it cannot come from a store that kept
// nothing.
TEST(FrameImageTest, ClearLeavesNoPicture) {
    FrameImage image;
    const std::vector<std::uint8_t> plane(64, 9);
    image.store(plane.data(), plane.data(), plane.data(), 8, 8);
    EXPECT_EQ(image.frameImageBytes(), 96);
    image.clear();
    EXPECT_EQ(image.frameImageBytes(), 0);
}

}  // namespace
}  // namespace halvera::playback
