// The one-pass scaler of 4:2:0 pictures made smaller: every kernel this
// processor has writes the plain kernel's bytes and nothing past the rows;
// the plain one is within a level of the filter computed in floating point;
// the whole is close to libswscale's bilinear scaling followed by the exact
// conversion; flat pictures stay exactly flat and edges land where the
// ratio puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/display/fitted_scaler.h"
#include "platform/display/picture_converter.h"

namespace halvera::display {
namespace {

const char* kernelName(FittedKernel kernel) {
    switch (kernel) {
        case FittedKernel::Plain: return "Plain";
        case FittedKernel::Avx2: return "Avx2";
    }
    return "?";
}

// A 4:2:0 picture with rows padded beyond its width, as decoders pad them.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::int32_t lumaPitch = 0, chromaPitch = 0;
    std::vector<std::uint8_t> luma, cb, cr;

    // The planes only point into the vectors, so the picture must outlive them and its vectors
    // must not be resized meanwhile.
    Yuv420Planes planes() const {
        return {.luma = luma.data(),
                .cb = cb.data(),
                .cr = cr.data(),
                .lumaPitch = lumaPitch,
                .chromaPitch = chromaPitch,
                .width = width,
                .height = height};
    }
};

enum class Content { Noise, Pattern };

// Noise (codes at random, often at their ends) or a pattern of smooth
// ramps, sharp edges and fine lines, in every plane.
Picture makePicture(std::uint32_t width, std::uint32_t height, std::uint32_t padding, Content content) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.lumaPitch = static_cast<std::int32_t>(width + padding);
    // Chroma sizes round down: a picture 705 wide with padding 27 has 352 chroma samples in a row
    // and a pitch of 352 + 13 = 365.
    picture.chromaPitch = static_cast<std::int32_t>(width / 2 + padding / 2);
    // A picture one row high has no chroma rows by halving; one is still allocated.
    const std::uint32_t chromaHeight = std::max(height / 2, 1u);
    // Padding keeps 0xEE, so a kernel that blends in bytes beyond the width gives other results
    // than one that stays inside.
    picture.luma.assign(std::size_t(picture.lumaPitch) * height, 0xEE);
    // The extra byte keeps the vector from being empty when the chroma pitch is 0, as for a
    // picture one pixel wide without padding; data() of an empty vector may be null.
    picture.cb.assign(std::size_t(picture.chromaPitch) * chromaHeight + 1, 0xEE);
    picture.cr.assign(picture.cb.size(), 0xEE);
    // The seed is fixed, so the same arguments give the same picture on every call and every run.
    std::mt19937 random(31);
    const auto sample = [&](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, int plane) {
        if (content == Content::Noise) {
            // About one code in eight is forced to 0 and one in eight to 255, where rounding and
            // saturation matter; the rest are spread evenly.
            const unsigned pick = random() % 8;
            return static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : random() % 256);
        }
        // Positions are fractions of the plane's own size, taken at sample centres, so the disc
        // lies in the same place in luma and in the half-size chroma planes.
        const double u = (x + 0.5) / w, v = (y + 0.5) / h;
        const double dx = u - 0.6, dy = v - 0.4;
        int value = static_cast<int>(40 + 150 * u * (1 - v) + 20 * plane);  // ramps
        // The later rules override the earlier ones: the lines cut through the ramps and the disc,
        // and the horizontal lines win over the vertical ones. The disc is 220 in luma, 160 in cb
        // and 100 in cr.
        if (dx * dx + dy * dy < 0.04) value = 220 - 60 * plane;              // a disc with a sharp rim
        if (u < 0.25 && (x / 3) % 2 == 0) value = 30;                         // fine vertical lines
        if (v > 0.8 && (y / 2) % 2 == 0) value = 200;                         // fine horizontal lines
        return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    };
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.luma[std::size_t(y) * picture.lumaPitch + x] = sample(x, y, width, height, 0);
    // Does nothing when either side of the picture is 1, which leaves the chroma vectors at 0xEE.
    for (std::uint32_t y = 0; y < height / 2; ++y)
        for (std::uint32_t x = 0; x < width / 2; ++x) {
            picture.cb[std::size_t(y) * picture.chromaPitch + x] = sample(x, y, width / 2, height / 2, 1);
            picture.cr[std::size_t(y) * picture.chromaPitch + x] = sample(x, y, width / 2, height / 2, 2);
        }
    return picture;
}

constexpr std::uint8_t kFiller = 0xAA;
constexpr std::size_t kFillerBytes = 16;

// The target's rows with a filler after each, which must stay.
std::vector<std::uint8_t> scaled(FittedScaler& scaler, FittedKernel kernel, const Picture& picture,
                                 std::uint32_t width, std::uint32_t height, PictureColours colours = {}) {
    // Every target row is followed by its own filler, so writing past any row shows, not just past
    // the last.
    const std::size_t pitch = std::size_t{width} * 4 + kFillerBytes;
    std::vector<std::uint8_t> target(pitch * height, kFiller);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    // After a failure the caller still gets a buffer of the right size.
    EXPECT_TRUE(scaler.toRgb32With(kernel, picture.planes(), colours, width, height, target.data(),
                                   static_cast<std::ptrdiff_t>(pitch)));
    return target;
}

struct Shape {
    std::uint32_t width, height, padding;
    std::uint32_t targetWidth, targetHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape;
// it makes failures name the sizes instead of raw bytes.
void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.width << "x" << s.height << " (+" << s.padding << ") to " << s.targetWidth << "x" << s.targetHeight;
}

// No target is larger than its source, as the scaler requires. The shapes mix ratios just above 1
// (1000 to 980) with large ones (1920 to 1), shrinking in one direction only, odd sizes, padded
// rows, and sources one pixel wide or high, which have no chroma.
const Shape kShapes[] = {
    {1920, 1080, 0, 1270, 714}, {1920, 1080, 64, 1279, 719}, {704, 576, 32, 351, 287}, {705, 577, 27, 500, 401},
    {1000, 600, 0, 980, 588},   {1000, 600, 0, 800, 480},    {1000, 600, 0, 500, 300}, {1000, 600, 16, 333, 200},
    {1000, 600, 0, 250, 150},   {1000, 600, 0, 1000, 150},   {1000, 600, 0, 250, 600}, {64, 48, 0, 1, 48},
    {64, 48, 0, 64, 1},         {64, 48, 0, 1, 1},           {1, 48, 0, 1, 10},        {48, 1, 0, 7, 1},
    {3, 3, 0, 2, 2},            {1920, 1080, 0, 1, 1},       {1920, 1080, 0, 3, 200},   {705, 577, 0, 705, 300},
};

class FittedShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(FittedShapes, EveryKernelWritesThePlainKernelsBytes) {
    const Shape shape = GetParam();
    const std::vector<FittedKernel> kernels = fittedKernels();
    ASSERT_EQ(kernels.front(), FittedKernel::Plain);
    for (const Content content : {Content::Noise, Content::Pattern}) {
        const Picture picture = makePicture(shape.width, shape.height, shape.padding, content);
        // The reference has a scaler of its own, so nothing kept from it can help or disturb the
        // kernels compared with it below.
        FittedScaler plainScaler;
        const std::vector<std::uint8_t> plain =
            scaled(plainScaler, FittedKernel::Plain, picture, shape.targetWidth, shape.targetHeight);
        // Walks back from the end of each row. For a target 2 wide the pitch is 24, so row 0 is
        // checked from byte 23 down to byte 8, just after its pixels. The other kernels need no
        // such loop, since their whole buffers, filler included, are compared with this one.
        for (std::size_t y = 0; y < shape.targetHeight; ++y)
            for (std::size_t at = 0; at < kFillerBytes; ++at)
                ASSERT_EQ(plain[(y + 1) * (shape.targetWidth * 4 + kFillerBytes) - 1 - at], kFiller) << "row " << y;
        // The plain kernel is in this list too, so it is also held to its own bytes with a fresh
        // scaler.
        for (const FittedKernel kernel : kernels) {
            FittedScaler scaler;
            // Twice: the tables kept from the first call give the same bytes.
            for (int call = 0; call < 2; ++call)
                ASSERT_EQ(scaled(scaler, kernel, picture, shape.targetWidth, shape.targetHeight), plain)
                    << kernelName(kernel) << ", call " << call;
        }
    }
}

// A flat picture stays exactly its colour: every pixel the conversion of
// that colour at the picture's own size, with every kernel.
TEST_P(FittedShapes, FlatPictureStaysExactlyFlat) {
    const Shape shape = GetParam();
    for (const PictureColours colours :
         {PictureColours{}, PictureColours{ColourMatrix::Bt709, ColourRange::Full}}) {
        for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{17}, std::uint8_t{128}, std::uint8_t{255}}) {
            // Only the sizes and pitches of this picture are used; the fills below replace all
            // samples, padding included.
            Picture picture = makePicture(shape.width, shape.height, shape.padding, Content::Noise);
            std::fill(picture.luma.begin(), picture.luma.end(), level);
            // The three planes get different values, so mixing them up would show: level 17 gives
            // cb 238 and cr 68.
            std::fill(picture.cb.begin(), picture.cb.end(), static_cast<std::uint8_t>(255 - level));
            std::fill(picture.cr.begin(), picture.cr.end(), static_cast<std::uint8_t>(level / 2 + 60));
            // With a side of 1 there are no chroma samples, and the scaler must use neutral 128
            // instead. The chroma vectors still hold the filled values, so reading them would give
            // a wrong colour.
            const bool hasChroma = shape.width >= 2 && shape.height >= 2;
            const std::uint8_t y[1] = {level};
            const std::uint8_t cb[1] = {hasChroma ? static_cast<std::uint8_t>(255 - level) : std::uint8_t{128}};
            const std::uint8_t cr[1] = {hasChroma ? static_cast<std::uint8_t>(level / 2 + 60) : std::uint8_t{128}};
            std::uint8_t expected[4];
            // The expected pixel comes from the exact conversion of a single pixel, with no
            // scaling involved. All four of its bytes are compared.
            exactRgb32Row(exactRgbCoefficients(colours), y, cb, cr, 1, expected);
            for (const FittedKernel kernel : fittedKernels()) {
                FittedScaler scaler;
                const std::vector<std::uint8_t> target =
                    scaled(scaler, kernel, picture, shape.targetWidth, shape.targetHeight, colours);
                for (std::size_t row = 0; row < shape.targetHeight; ++row)
                    for (std::size_t x = 0; x < shape.targetWidth; ++x)
                        for (std::size_t byte = 0; byte < 4; ++byte)
                            ASSERT_EQ(target[row * (shape.targetWidth * 4 + kFillerBytes) + x * 4 + byte],
                                      expected[byte])
                                << kernelName(kernel) << " level " << int{level} << " at " << x << ", " << row;
            }
        }
    }
}

// Runs both tests above once for each shape.
INSTANTIATE_TEST_SUITE_P(Shapes, FittedShapes, ::testing::ValuesIn(kShapes));

// The filter in floating point, straight from its definition: a tent of
// half-width max(ratio, 1) around (x + 0.5) * ratio - 0.5, clamped at the
// edges, its weights divided by their sum.
std::vector<double> modelWeights(std::uint32_t source, std::uint32_t target, std::uint32_t at) {
    // One weight for each source position, adding up to 1. For source 4, target 2, at 0: ratio 2,
    // half 2, centre 0.5. Positions -1 to 2 weigh 0.25, 0.75, 0.75, 0.25, and -1 is added to
    // position 0, so the result is 0.5, 0.375, 0.125, 0.
    std::vector<double> weights(source, 0.0);
    // The half-width never falls below 1: at a ratio of 1 the tent then gives all its weight to
    // the sample itself.
    const double ratio = double(source) / target, half = std::max(ratio, 1.0);
    const double centre = (at + 0.5) * ratio - 0.5;
    double sum = 0;
    // The range is rounded outwards and may pass the feet of the tent, where the weight would turn
    // negative; the max with 0 below takes care of that.
    for (int position = static_cast<int>(std::floor(centre - half)); position <= std::ceil(centre + half);
         ++position) {
        const double weight = std::max(0.0, 1.0 - std::abs(position - centre) / half);
        // Several positions beyond an edge can land on the same edge sample, so weights are added,
        // not assigned.
        weights[static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(source) - 1))] += weight;
        sum += weight;
    }
    for (double& weight : weights) weight /= sum;
    return weights;
}

TEST(FittedPlaneScaler, PlainKernelIsWithinOneLevelOfTheFilterInFloatingPoint) {
    struct PlaneShape {
        std::uint32_t width, height, targetWidth, targetHeight;
    };
    // The second shape is the chroma plane of the first. The last one gathers a whole plane into a
    // single pixel.
    for (const PlaneShape shape : {PlaneShape{1920, 1080, 1270, 714}, PlaneShape{960, 540, 635, 357},
                                   PlaneShape{352, 288, 176, 144}, PlaneShape{705, 577, 351, 287},
                                   PlaneShape{300, 200, 294, 196}, PlaneShape{300, 200, 75, 50},
                                   PlaneShape{300, 200, 100, 199}, PlaneShape{301, 7, 1, 1}}) {
        const Picture picture = makePicture(shape.width, shape.height, 8, Content::Noise);
        FittedPlaneScaler scaler;
        // Has to come before scaleRow, which is given no sizes of its own.
        scaler.prepare(shape.width, shape.height, shape.targetWidth, shape.targetHeight);
        // The weights across are the same for every row, so they are computed once; those down
        // change with each target row.
        std::vector<std::vector<double>> across(shape.targetWidth);
        for (std::uint32_t x = 0; x < shape.targetWidth; ++x)
            across[x] = modelWeights(shape.width, shape.targetWidth, x);
        std::vector<std::uint8_t> row(shape.targetWidth);
        std::vector<double> blended(shape.width);
        int worst = 0;
        for (std::uint32_t y = 0; y < shape.targetHeight; ++y) {
            scaler.scaleRow(FittedKernel::Plain, picture.luma.data(), picture.lumaPitch, y, row.data());
            const std::vector<double> down = modelWeights(shape.height, shape.targetHeight, y);
            std::fill(blended.begin(), blended.end(), 0.0);
            // Blends the source rows into one row of full width first, kept in floating point so
            // that only the final value is rounded. Rows without weight are skipped, as most are
            // when the ratio is small.
            for (std::uint32_t from = 0; from < shape.height; ++from)
                if (down[from] > 0)
                    for (std::uint32_t x = 0; x < shape.width; ++x)
                        blended[x] += down[from] * picture.luma[std::size_t(from) * picture.lumaPitch + x];
            for (std::uint32_t x = 0; x < shape.targetWidth; ++x) {
                double value = 0;
                for (std::uint32_t from = 0; from < shape.width; ++from) value += across[x][from] * blended[from];
                // Keeps the largest difference over the whole plane, so each shape reports once
                // instead of once per pixel.
                worst = std::max(worst, std::abs(int{row[x]} - static_cast<int>(std::lround(value))));
            }
        }
        EXPECT_LE(worst, 1) << shape.width << "x" << shape.height << " to " << shape.targetWidth << "x"
                            << shape.targetHeight;
    }
}

// libswscale's bilinear scaling of the 4:2:0 planes, then the exact
// conversion: the display's way before this scaler.
std::vector<std::uint8_t> scaledByLibswscale(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    SwsContext* context = sws_getContext(static_cast<int>(picture.width), static_cast<int>(picture.height),
                                         AV_PIX_FMT_YUV420P, static_cast<int>(width), static_cast<int>(height),
                                         AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    EXPECT_NE(context, nullptr);
    // The rows are wider than the picture, and the planes below have a spare row, which leaves
    // room for chroma sizes rounded up when a target side is odd.
    const int lumaPitch = static_cast<int>(width + 64), chromaPitch = static_cast<int>(width / 2 + 64);
    std::vector<std::uint8_t> luma(std::size_t(lumaPitch) * (height + 1)), cb(std::size_t(chromaPitch) * (height / 2 + 1)),
        cr(cb.size());
    const std::uint8_t* const from[3] = {picture.luma.data(), picture.cb.data(), picture.cr.data()};
    const int fromPitches[3] = {picture.lumaPitch, picture.chromaPitch, picture.chromaPitch};
    std::uint8_t* const to[3] = {luma.data(), cb.data(), cr.data()};
    const int toPitches[3] = {lumaPitch, chromaPitch, chromaPitch};
    // The whole picture goes in as one slice starting at row 0; sws_scale returns the number of
    // rows it wrote, so anything but the full height is a failure.
    EXPECT_EQ(sws_scale(context, from, fromPitches, 0, static_cast<int>(picture.height), to, toPitches),
              static_cast<int>(height));
    sws_freeContext(context);
    const Yuv420Planes planes{.luma = luma.data(),
                              .cb = cb.data(),
                              .cr = cr.data(),
                              .lumaPitch = lumaPitch,
                              .chromaPitch = chromaPitch,
                              .width = width,
                              .height = height};
    std::vector<std::uint8_t> target(std::size_t{width} * 4 * height);
    PictureConverter converter;
    // The default colours match the default of scaled(), so both ways convert alike. These rows
    // are packed without filler.
    EXPECT_TRUE(converter.toRgb32(planes, {}, target.data(), static_cast<std::ptrdiff_t>(width) * 4));
    return target;
}

TEST(FittedScaler, CloseToLibswscalesBilinearScaling) {
    struct Case {
        std::uint32_t width, height, targetWidth, targetHeight;
    };
    for (const Case c : {Case{1920, 1080, 1270, 714}, Case{704, 576, 352, 288}, Case{1920, 1080, 960, 540}}) {
        const Picture picture = makePicture(c.width, c.height, 0, Content::Pattern);
        FittedScaler scaler;
        // Only the plain kernel is compared here; FittedShapes holds the others to its bytes.
        const std::vector<std::uint8_t> ours = scaled(scaler, FittedKernel::Plain, picture, c.targetWidth, c.targetHeight);
        const std::vector<std::uint8_t> theirs = scaledByLibswscale(picture, c.targetWidth, c.targetHeight);
        double total = 0;
        int worst = 0;
        for (std::size_t y = 0; y < c.targetHeight; ++y)
            for (std::size_t x = 0; x < c.targetWidth; ++x)
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    // The two buffers have different pitches: ours has 16 filler bytes after each
                    // row, theirs none. The fourth byte of each pixel is left out.
                    const int difference =
                        std::abs(int{ours[y * (c.targetWidth * 4 + kFillerBytes) + x * 4 + channel]} -
                                 int{theirs[(y * c.targetWidth + x) * 4 + channel]});
                    total += difference;
                    worst = std::max(worst, difference);
                }
        // The mean is taken over three channels per pixel, for 1270x714 over 2,720,340 values.
        // Together with the largest difference it catches both a slight shift everywhere and a
        // large error in one spot.
        const double mean = total / (3.0 * c.targetWidth * c.targetHeight);
        EXPECT_LT(mean, 1.0) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_LE(worst, 6) << c.targetWidth << "x" << c.targetHeight;
        std::printf("%ux%u to %ux%u: mean difference %.3f levels, worst %d\n", c.width, c.height, c.targetWidth,
                    c.targetHeight, mean, worst);
    }
}

// A vertical edge at source column 960 of 1920 and a horizontal one at row
// 540 of 1080 land at target column 635 of 1270 and row 357 of 714.
TEST(FittedScaler, EdgesLandWhereTheRatioPutsThem) {
    // Made for its sizes and pitches; every sample is replaced. With both chroma planes at 128 the
    // picture is grey, so green follows luma alone.
    Picture picture = makePicture(1920, 1080, 0, Content::Pattern);
    std::fill(picture.cb.begin(), picture.cb.end(), std::uint8_t{128});
    std::fill(picture.cr.begin(), picture.cr.end(), std::uint8_t{128});
    // The two comparisons differ in the top right and bottom left quarters, which become 235; the
    // other two are 16. Both scans below therefore start in the dark top left quarter and cross
    // one edge into a bright one.
    for (std::uint32_t y = 0; y < 1080; ++y)
        for (std::uint32_t x = 0; x < 1920; ++x)
            picture.luma[std::size_t(y) * picture.lumaPitch + x] = (x >= 960) != (y >= 540) ? 235 : 16;
    for (const FittedKernel kernel : fittedKernels()) {
        FittedScaler scaler;
        const std::vector<std::uint8_t> target = scaled(scaler, kernel, picture, 1270, 714);
        const auto green = [&](std::size_t x, std::size_t y) { return int{target[y * (1270 * 4 + kFillerBytes) + x * 4 + 1]}; };
        // The first column, and the first row, past half way between the levels.
        const auto firstBright = [](auto&& level, int count) {
            // Returns count if nothing is bright, which is far from the expected position and so
            // fails the check.
            for (int at = 0; at < count; ++at)
                if (level(at) >= 128) return at;
            return count;
        };
        // Row 100 lies above the horizontal edge and column 100 left of the vertical one, so each
        // scan meets a single edge. One pixel of tolerance allows for the blended pixels at the
        // edge.
        EXPECT_NEAR(firstBright([&](int x) { return green(x, 100); }, 1270), 635, 1) << kernelName(kernel);
        EXPECT_NEAR(firstBright([&](int y) { return green(100, y); }, 714), 357, 1) << kernelName(kernel);
    }
}

// Equal sizes are accepted, in one direction or both. A target even one pixel larger in one
// direction is refused although the other shrinks, and so is a target side of zero.
TEST(FittedScaler, HandlesOnlyPicturesMadeSmaller) {
    EXPECT_TRUE(FittedScaler::handles(1920, 1080, 1270, 714));
    EXPECT_TRUE(FittedScaler::handles(1920, 1080, 1920, 714));
    EXPECT_TRUE(FittedScaler::handles(1, 1, 1, 1));
    EXPECT_FALSE(FittedScaler::handles(704, 576, 705, 500));
    EXPECT_FALSE(FittedScaler::handles(704, 576, 600, 577));
    EXPECT_FALSE(FittedScaler::handles(704, 576, 0, 500));
    EXPECT_FALSE(FittedScaler::handles(704, 576, 500, 0));
}

}  // namespace
}  // namespace halvera::display
