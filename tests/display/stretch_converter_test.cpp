// The conversion of a YV12 surface to 32-bit RGB: at the surface's own size
// the colour conversion alone; a stretch of under 1% repeats or drops whole
// pixels of that conversion, blending none; larger stretches are bilinear
// where the picture is made smaller and bicubic where it is enlarged
// (StretchBlit covers how they look).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/display/display_types.h"
#include "platform/display/stretch_converter.h"

namespace halvera::display {
namespace {

// A YV12 surface of noise: a blend of neighbours would give colours that
// the picture does not have.
struct NoiseSurface {
    std::vector<std::uint8_t> bytes;
    SurfaceDescription description;
};

NoiseSurface makeNoise(std::uint32_t width, std::uint32_t height) {
    NoiseSurface surface;
    const auto pitch = static_cast<std::int32_t>(width);
    const Yv12Layout layout = yv12Layout(pitch, height);
    surface.bytes.resize(static_cast<std::size_t>(layout.uOffset) + layout.chromaPitch * ((height + 1) / 2));
    std::mt19937 random(7);
    for (std::uint8_t& byte : surface.bytes) byte = static_cast<std::uint8_t>(16 + random() % 220);
    surface.description = {width, height, pitch, surface.bytes.data(), PixelFormat::Yv12, {}};
    return surface;
}

struct SlightCase {
    std::uint32_t width, height;
    int targetWidth, targetHeight;
};

void PrintTo(const SlightCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight;
}

class SlightStretch : public ::testing::TestWithParam<SlightCase> {};

TEST_P(SlightStretch, RepeatsOrDropsWholePixels) {
    const SlightCase& c = GetParam();
    const NoiseSurface surface = makeNoise(c.width, c.height);
    StretchConverter converter;
    QImage unscaled = StretchConverter::makeTarget(static_cast<int>(c.width), static_cast<int>(c.height));
    ASSERT_TRUE(converter.convert(surface.description, unscaled));
    QImage stretched = StretchConverter::makeTarget(c.targetWidth, c.targetHeight);
    ASSERT_TRUE(converter.convert(surface.description, stretched));

    // Each shown pixel is a source pixel at (about) the matching place.
    int blended = 0;
    for (int y = 0; y < c.targetHeight; ++y)
        for (int x = 0; x < c.targetWidth; ++x) {
            const int sx = static_cast<int>(std::int64_t{x} * c.width / c.targetWidth);
            const int sy = static_cast<int>(std::int64_t{y} * c.height / c.targetHeight);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int ux = sx + dx, uy = sy + dy;
                    found = ux >= 0 && uy >= 0 && ux < unscaled.width() && uy < unscaled.height() &&
                            unscaled.pixel(ux, uy) == stretched.pixel(x, y);
                }
            if (!found) ++blended;
        }
    EXPECT_EQ(blended, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlightStretch,
                         ::testing::Values(SlightCase{704, 576, 705, 576}, SlightCase{352, 288, 351, 290},
                                           SlightCase{200, 100, 200, 101}));

TEST(SlightStretchLimit, WithinOnePercentOnEachSide) {
    struct Case {
        QSize source, target;
        bool slight;
    };
    for (const Case& c : {Case{{704, 576}, {705, 576}, true}, Case{{704, 576}, {704, 576}, true},
                          Case{{704, 576}, {711, 581}, true}, Case{{704, 576}, {712, 576}, false},
                          Case{{704, 576}, {704, 582}, false}, Case{{100, 100}, {99, 101}, true},
                          Case{{100, 100}, {98, 100}, false}, Case{{1920, 1080}, {1921, 1080}, true}})
        EXPECT_EQ(StretchConverter::isSlightStretch(c.source, c.target), c.slight)
            << c.source.width() << "x" << c.source.height() << " to " << c.target.width() << "x" << c.target.height();
}

// Pictures made smaller are scaled bilinearly; enlarged ones (a zoomed part,
// a small picture on a large screen) bicubically, which keeps edges sharp.
TEST(ScalingFilter, BicubicWhereThePictureIsEnlarged) {
    struct Case {
        QSize source, target;
        int filter;
    };
    for (const Case& c : {Case{{1920, 1080}, {1280, 720}, SWS_BILINEAR}, Case{{704, 576}, {704, 576}, SWS_BILINEAR},
                          Case{{120, 68}, {1280, 720}, SWS_BICUBIC}, Case{{704, 576}, {1280, 1024}, SWS_BICUBIC},
                          Case{{704, 576}, {1280, 500}, SWS_BICUBIC}, Case{{704, 576}, {600, 700}, SWS_BICUBIC}})
        EXPECT_EQ(StretchConverter::scalingFilter(c.source, c.target), c.filter)
            << c.source.width() << "x" << c.source.height() << " to " << c.target.width() << "x" << c.target.height();
}

}  // namespace
}  // namespace halvera::display
