// The kept picture: its layout, and pictures too large to keep.
#include <gtest/gtest.h>

#include <vector>

#include "frame_image.h"

namespace halvera::playback {
namespace {

TEST(FrameImageTest, KeepsLumaThenCrThenCb) {
    FrameImage image;
    const std::size_t area = 352 * 288;
    const std::vector<std::uint8_t> luma(area, 1), cr(area / 4, 2), cb(area / 4, 3);
    image.store(luma.data(), cr.data(), cb.data(), area);
    EXPECT_EQ(image.frameImageBytes(), 152'064);
    image.read([&](std::span<const std::uint8_t> picture) {
        ASSERT_EQ(picture.size(), 152'064u);
        EXPECT_EQ(picture[0], 1);
        EXPECT_EQ(picture[area - 1], 1);
        EXPECT_EQ(picture[area], 2);
        EXPECT_EQ(picture[5 * area / 4 - 1], 2);
        EXPECT_EQ(picture[5 * area / 4], 3);
        EXPECT_EQ(picture[3 * area / 2 - 1], 3);
    });
}

TEST(FrameImageTest, LargestPictureThatFits) {
    FrameImage image;
    const std::size_t area = 1'081'344;  // 3 x area / 2 is the whole capacity
    const std::vector<std::uint8_t> luma(area, 7), chroma(area / 4, 8);
    image.store(luma.data(), chroma.data(), chroma.data(), area);
    EXPECT_EQ(image.frameImageBytes(), 1'622'016);
}

TEST(FrameImageTest, PictureTooLargeIsNotKept) {
    FrameImage image;
    const std::size_t area = 1'081'346;
    const std::vector<std::uint8_t> luma(area, 7), chroma(area / 4, 8);
    image.store(luma.data(), chroma.data(), chroma.data(), area);
    EXPECT_EQ(image.frameImageBytes(), 0);
    image.read([](std::span<const std::uint8_t> picture) { EXPECT_TRUE(picture.empty()); });
}

TEST(FrameImageTest, ClearLeavesNoPicture) {
    FrameImage image;
    const std::vector<std::uint8_t> plane(64, 9);
    image.store(plane.data(), plane.data(), plane.data(), 64);
    EXPECT_EQ(image.frameImageBytes(), 96);
    image.clear();
    EXPECT_EQ(image.frameImageBytes(), 0);
}

}  // namespace
}  // namespace halvera::playback
