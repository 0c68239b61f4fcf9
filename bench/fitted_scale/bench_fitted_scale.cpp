// Milliseconds per picture of a 4:2:0 picture made smaller into 32-bit RGB
// rows: the one-pass scaler (its fastest kernel, and the plain one) against
// libswscale's two passes as the display used them (the planes scaled
// bilinearly to the target's size, an odd side made one larger, then
// converted), in the same run, for the sizes a window fitted to a screen
// takes. Prints the figures and their ratios.
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "platform/display/fitted_scaler.h"
#include "platform/display/picture_converter.h"

namespace {

using Clock = std::chrono::steady_clock;
using halvera::display::FittedKernel;
using halvera::display::FittedScaler;
using halvera::display::Yuv420Planes;

struct Shape {
    int width, height;
    int targetWidth, targetHeight;
    // Smaller pictures get a higher count, so that a round lasts long enough to time well.
    int pictures;  // per timed round
};

// Smooth areas with noise, rows padded as a decoder pads them.
struct Picture {
    int lumaPitch, chromaPitch;
    std::vector<std::uint8_t> luma, cb, cr;
};

// Expects an even height, since the chroma planes get height / 2 rows.
Picture makePicture(int width, int height) {
    Picture picture;
    // Rounded up to a multiple of 64, plus 64 more, so a row is longer than its pixels even when
    // the width is already a multiple: 1920 gives 1984, and 992 for chroma. A scaler has to step
    // by the pitch, not by the width.
    picture.lumaPitch = (width + 63) / 64 * 64 + 64;
    picture.chromaPitch = picture.lumaPitch / 2;
    picture.luma.resize(std::size_t(picture.lumaPitch) * height);
    picture.cb.resize(std::size_t(picture.chromaPitch) * (height / 2));
    picture.cr.resize(picture.cb.size());
    // The fixed seed gives the same noise in every run, which keeps runs comparable.
    std::mt19937 random(1);
    // A ramp that rises by 1.4 a byte and wraps at 256, with noise in its low four bits.
    for (std::size_t i = 0; i < picture.luma.size(); ++i)
        picture.luma[i] = static_cast<std::uint8_t>((i * 7 / 5) % 256 ^ (random() & 0x0F));
    for (std::size_t i = 0; i < picture.cb.size(); ++i) {
        // Stays within a byte without wrapping: Cb runs from 100 to 156 and Cr from 101 to 147.
        picture.cb[i] = static_cast<std::uint8_t>(100 + (i / 97) % 50 + (random() & 7));
        picture.cr[i] = static_cast<std::uint8_t>(140 - (i / 113) % 40 + (random() & 7));
    }
    return picture;
}

// The best of seven rounds, each averaged over its pictures. Other work on the machine can only
// add time, so the smallest figure is nearest the true cost, and a slow first round with cold
// caches drops out.
template <class Work>
double bestMillisecondsPerPicture(int pictures, Work&& work) {
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < pictures; ++i) work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / pictures;
        if (ms < best) best = ms;
    }
    return best;
}

// libswscale's two passes: bilinear scaling of the planes, then colours.
class TwoPasses {
public:
    // Makes both contexts and all buffers beforehand, so the timed calls do no setup here. Odd
    // sides grow by one because 4:2:0 chroma has half the samples each way: 351x287 is scaled to
    // 352x288.
    TwoPasses(const Shape& shape) {
        scaledWidth_ = shape.targetWidth + shape.targetWidth % 2;
        scaledHeight_ = shape.targetHeight + shape.targetHeight % 2;
        // Rows are padded to a multiple of 64 bytes: a width of 1270 takes 1280, and its chroma
        // width of 635 takes 640.
        pitches_[0] = (scaledWidth_ + 63) / 64 * 64;
        pitches_[1] = pitches_[2] = (scaledWidth_ / 2 + 63) / 64 * 64;
        planes_[0].resize(std::size_t(pitches_[0]) * (scaledHeight_ + 1));
        planes_[1].resize(std::size_t(pitches_[1]) * (scaledHeight_ / 2 + 1));
        planes_[2].resize(planes_[1].size());
        // This pass changes the size and keeps the format; the next keeps the size and changes the
        // format. That is what lets main time them apart.
        stretcher_ = sws_getContext(shape.width, shape.height, AV_PIX_FMT_YUV420P, scaledWidth_, scaledHeight_,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        colourer_ = sws_getContext(scaledWidth_, scaledHeight_, AV_PIX_FMT_YUV420P, scaledWidth_, scaledHeight_,
                                   AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
        halvera::display::setSourceColours(colourer_, {});
        target_.resize(std::size_t(scaledWidth_) * 4 * (scaledHeight_ + 1));
    }
    ~TwoPasses() {
        sws_freeContext(stretcher_);
        sws_freeContext(colourer_);
    }
    // The object owns two contexts and frees them in its destructor, so a copy would free them
    // twice.
    TwoPasses(const TwoPasses&) = delete;
    TwoPasses& operator=(const TwoPasses&) = delete;

    // Fills planes_, which colour() reads, so it has to run first. The height is the source
    // picture's; the target size was fixed in the constructor.
    void scale(const Picture& picture, int height) {
        const std::uint8_t* const from[3] = {picture.luma.data(), picture.cb.data(), picture.cr.data()};
        const int fromPitches[3] = {picture.lumaPitch, picture.chromaPitch, picture.chromaPitch};
        std::uint8_t* const to[3] = {planes_[0].data(), planes_[1].data(), planes_[2].data()};
        sws_scale(stretcher_, from, fromPitches, 0, height, to, pitches_);
    }
    // Reads whatever the last scale() left in planes_, and can be repeated without scaling again.
    void colour() {
        const std::uint8_t* const from[3] = {planes_[0].data(), planes_[1].data(), planes_[2].data()};
        std::uint8_t* const to[1] = {target_.data()};
        const int toPitches[1] = {scaledWidth_ * 4};
        sws_scale(colourer_, from, pitches_, 0, scaledHeight_, to, toPitches);
    }

private:
    int scaledWidth_ = 0, scaledHeight_ = 0;
    int pitches_[3] = {};
    std::vector<std::uint8_t> planes_[3];
    std::vector<std::uint8_t> target_;
    SwsContext* stretcher_ = nullptr;
    SwsContext* colourer_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // --profile: only the one-pass scaler on the first shape, for perf.
    const bool profile = argc > 1 && std::string_view(argv[1]) == "--profile";
    std::printf("%-22s %9s %9s %9s %9s %9s %7s\n", "picture", "scale ms", "colour ms", "2 passes", "one pass",
                "plain ms", "ratio");
    // The list has odd targets (1279x719, 351x287), where the two passes work on a slightly larger
    // picture than the one pass, as well as an exact half (960x540).
    for (const Shape shape : {Shape{1920, 1080, 1270, 714, 60}, Shape{1920, 1080, 1279, 719, 60},
                              Shape{1920, 1080, 960, 540, 60}, Shape{704, 576, 351, 287, 200},
                              Shape{704, 576, 640, 524, 200}}) {
        const Picture picture = makePicture(shape.width, shape.height);
        const Yuv420Planes planes{.luma = picture.luma.data(),
                                  .cb = picture.cb.data(),
                                  .cr = picture.cr.data(),
                                  .lumaPitch = picture.lumaPitch,
                                  .chromaPitch = picture.chromaPitch,
                                  .width = static_cast<std::uint32_t>(shape.width),
                                  .height = static_cast<std::uint32_t>(shape.height)};
        // Bytes per row, again a multiple of 64: 1270 pixels take 5080 bytes and get 5120.
        const std::ptrdiff_t pitch = (shape.targetWidth * 4 + 63) / 64 * 64;
        std::vector<std::uint8_t> target(std::size_t(pitch) * shape.targetHeight);
        FittedScaler scaler;
        const auto width = static_cast<std::uint32_t>(shape.targetWidth);
        const auto height = static_cast<std::uint32_t>(shape.targetHeight);
        // Leaves before the swscale contexts are made, so a profile shows the one-pass scaler and
        // little else.
        if (profile) {
            for (int i = 0; i < 4000; ++i) scaler.toRgb32(planes, {}, width, height, target.data(), pitch);
            return 0;
        }
        // The order of the next timings matters: colour() alone works on the planes that the scale
        // timing has just filled.
        TwoPasses passes(shape);
        const double scale = bestMillisecondsPerPicture(shape.pictures, [&] { passes.scale(picture, shape.height); });
        const double colour = bestMillisecondsPerPicture(shape.pictures, [&] { passes.colour(); });
        // Timed as a pair, not added up from the two figures above, because those may come from
        // different rounds and each pass alone finds the caches in another state.
        const double both = bestMillisecondsPerPicture(shape.pictures, [&] {
            passes.scale(picture, shape.height);
            passes.colour();
        });

        const double ours = bestMillisecondsPerPicture(
            shape.pictures, [&] { scaler.toRgb32(planes, {}, width, height, target.data(), pitch); });
        // The plain kernel gets a scaler of its own, so the two measurements share no state
        // through the object.
        FittedScaler plainScaler;
        // A quarter of the pictures, plus one, keeps the slower kernel's rounds short: 60 becomes
        // 16 and 200 becomes 51. The figure is per picture, so it still compares with the others.
        const double plain = bestMillisecondsPerPicture(shape.pictures / 4 + 1, [&] {
            plainScaler.toRgb32With(FittedKernel::Plain, planes, {}, width, height, target.data(), pitch);
        });
        char name[64];
        std::snprintf(name, sizeof name, "%dx%d to %dx%d", shape.width, shape.height, shape.targetWidth,
                      shape.targetHeight);
        // The last column is time over time, so below 1 the one pass is faster: 0.50 means half
        // the time.
        std::printf("%-22s %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f\n", name, scale, colour, both, ours, plain,
                    ours / both);
    }
    std::printf("ratio: one pass / two passes\n");
    return 0;
}
