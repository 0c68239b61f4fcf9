// Milliseconds per picture of the snapshot conversion (convertFrameToBgr)
// and of the screen's conversion of the same picture at its own size (the
// display's PictureConverter to 32-bit RGB, which the snapshot shares) for
// 704x576 and 1920x1080, against libswscale's direct, table-based
// converter of the same 4:2:0 planes to BGR24, in the same run. Goal:
// snapshot under 10 ms at 704x576.
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/display/picture_converter.h"
#include "video/snapshot_bitmap.h"

namespace {

using Clock = std::chrono::steady_clock;

// The small picture is repeated more often per round because it converts faster: 1920x1080 has
// about five times the pixels of 704x576.
struct Size {
    int width;
    int height;
    int pictures;  // per timed round
};

// A picture with smooth areas and noise, in the kept layout: Y, Cr, Cb.
std::vector<std::uint8_t> makeFrameImage(int width, int height) {
    // Both factors are widened before the product. The image then takes half as much again for the
    // two chroma planes, a quarter of the area each: 704x576 gives 405504 luma bytes and 101376
    // for each of Cr and Cb.
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> image(area + area / 2);
    // The fixed seed gives every run the same picture, so figures from separate runs can be
    // compared.
    std::mt19937 random(1);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // The % binds tighter than the ^, so the ramp is first wrapped to 0..255 and the noise
        // then changes only its low four bits; the result still fits a byte. At i = 200 the ramp
        // is 280 % 256 = 24, and noise of 5 makes it 29.
        image[i] = static_cast<std::uint8_t>((i * 7 / 5) % 256 ^ (random() & 0x0F));
    }
    return image;
}

// Times five rounds of `pictures` calls and returns the average per call of the fastest round.
// Interruptions by other work only add time, so the smallest average is the least disturbed one.
template <class Work>
double bestMillisecondsPerPicture(int pictures, Work&& work) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < pictures; ++i) work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / pictures;
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main() {
    std::printf("%-10s %12s %12s %12s %8s\n", "picture", "snapshot ms", "screen ms", "direct ms", "ratio");
    for (const Size size : {Size{704, 576, 40}, Size{1920, 1080, 10}}) {
        const std::vector<std::uint8_t> image = makeFrameImage(size.width, size.height);
        std::vector<std::uint8_t> rows(halvera::video::bitmapImageSize(size.width, size.height));
        const double ours = bestMillisecondsPerPicture(size.pictures, [&] {
            halvera::video::convertFrameToBgr(image, rows, size.width, size.height);
        });

        const std::size_t area = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
        // The kept layout puts Cr straight after the luma and Cb last, so cb points a quarter of
        // the area beyond cr. Exchanging them would swap the blue and red colour differences.
        const halvera::display::Yuv420Planes picture{.luma = image.data(),
                                                    .cb = image.data() + area + area / 4,
                                                    .cr = image.data() + area,
                                                    .lumaPitch = size.width,
                                                    .chromaPitch = size.width / 2,
                                                    .width = static_cast<std::uint32_t>(size.width),
                                                    .height = static_cast<std::uint32_t>(size.height)};
        halvera::display::PictureConverter screenConverter;
        // Four bytes for each pixel with no gap between rows, which is why the row pitch passed
        // below is width * 4.
        std::vector<std::uint8_t> screen(area * 4);
        const double shown = bestMillisecondsPerPicture(size.pictures, [&] {
            screenConverter.toRgb32(picture, {}, screen.data(), size.width * 4);
        });

        // Source and destination sizes are equal, so only the colour format changes and no scaling
        // is timed. The context is made outside the timed work and belongs to this pass of the
        // loop.
        SwsContext* scaler = sws_getContext(size.width, size.height, AV_PIX_FMT_YUV420P, size.width, size.height,
                                            AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
        if (scaler == nullptr) {
            std::fprintf(stderr, "libswscale has no converter for %dx%d\n", size.width, size.height);
            return 1;
        }
        // AV_PIX_FMT_YUV420P expects Cb before Cr, so the last two pointers are crossed relative
        // to the order in memory; the data itself is not moved.
        const std::uint8_t* planes[3] = {image.data(), image.data() + area + area / 4, image.data() + area};  // Y, Cb, Cr
        const int strides[3] = {size.width, size.width / 2, size.width / 2};
        std::vector<std::uint8_t> bgr(area * 3);
        std::uint8_t* outPlanes[1] = {bgr.data()};
        const int outStrides[1] = {size.width * 3};
        const double reference = bestMillisecondsPerPicture(size.pictures, [&] {
            sws_scale(scaler, planes, strides, 0, size.height, outPlanes, outStrides);
        });
        sws_freeContext(scaler);

        // A ratio above 1 means the snapshot is slower than libswscale: 3 ms against 2 ms prints
        // 1.50.
        std::printf("%4dx%-5d %12.3f %12.3f %12.3f %8.2f\n", size.width, size.height, ours, shown, reference,
                    ours / reference);
    }
    std::printf("direct: libswscale's table-based YUV-to-RGB converter, which the screen used before\n");
    std::printf("ratio: snapshot time / direct time (goal: snapshot under 10 ms at 704x576)\n");
    return 0;
}
