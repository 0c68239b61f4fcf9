// video_bench RECORDING.ifv: every video frame of the recording read through
// the container library into a buffer sized from the index's frame lengths,
// decoded, copied into a picture buffer and presented at the recording's
// size, as fast as possible.
// Prints the time of each step and the frames per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "platform/display/picture_target.h"
#include "platform/display/window_registry.h"
#include "platform/h264dec/h264dec.h"
#include "video/video_presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

// A picture window that drops what it is given: the conversion is measured,
// not the painting.
class DroppingWindow : public halvera::display::PictureTarget {
public:
    // The size is fixed for the window's life, so every call to clientSize gives the same answer
    // for the whole run.
    explicit DroppingWindow(QSize size) : size_(size) {}
    QSize clientSize() const override { return size_; }
    void showPicture(QImage, QRect) override {}

private:
    QSize size_;
};

// Sums in seconds over the whole run. Each span is added before its result is checked, so reads
// that give no frame and decodes that fail still count.
struct StepTimes {
    double read = 0, decode = 0, copy = 0, present = 0;
};

// The steady clock cannot be set back, so a span is never negative even if the system time changes
// during the run.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// Exit codes: 2 for wrong arguments, 1 when the recording, decoder or presenter cannot be set up
// or no picture was decoded, otherwise 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: video_bench RECORDING.ifv\n");
        return 2;
    }
    CustomMp4File* file = custommp4_open(argv[1], 0, 0);
    if (!file) return 1;
    const std::uint32_t width = custommp4_get_width(file);
    const std::uint32_t height = custommp4_get_height(file);
    // At 1920x1080 the area is 2,073,600 bytes for the first plane, and each of the other two
    // planes takes a quarter of that, 518,400.
    const std::size_t area = std::size_t{width} * height;

    DroppingWindow window(QSize(static_cast<int>(width), static_cast<int>(height)));
    const halvera::display::WindowHandle handle = halvera::display::WindowRegistry::instance().add(window);
    halvera::video::VideoPresenter presenter;
    const DecoderAttributes attributes = H264DecAttributesForSize(width, height);
    H264DecHandle decoder = H264DecCreate(&attributes);
    if (!decoder || !presenter.create(halvera::video::SurfaceFormat::Yv12, handle, width, height)) return 1;

    const std::uint32_t capacity = custommp4::videoFrameBufferSize(file);
    std::vector<std::uint8_t> frame(capacity);
    // The three planes of a picture of the recording's size.
    std::vector<std::uint8_t> frameImage(area + area / 2);
    StepTimes times;
    int pictures = 0, presented = 0;
    // The loop goes by the frame count because a read of 0 may mean a frame passed over, not the
    // end. Once the stream is used up, further turns just read 0.
    for (std::uint32_t frames = custommp4_get_video_frame_count(file); frames > 0; --frames) {
        std::uint32_t timeStamp = 0, delta = 0;
        std::uint8_t type = 0;
        auto start = Clock::now();
        const std::uint32_t n = custommp4_read_video_frame(file, frame.data(), capacity, &timeStamp, &delta, &type);
        times.read += secondsSince(start);
        if (n == 0) continue;

        DecodedPicture picture{};
        start = Clock::now();
        const int32_t result = H264DecAU(decoder, frame.data(), n, 0, &picture, 0);
        times.decode += secondsSince(start);
        if (result != 0) continue;
        ++pictures;
        // Runs between two timed spans, so its cost is in none of the printed figures.
        H264DecImageEnhance(decoder, &picture, 40);

        start = Clock::now();
        std::memcpy(frameImage.data(), picture.y, area);
        std::memcpy(frameImage.data() + area, picture.cr, area / 4);
        // The third plane starts after the first two: at 1920x1080, at 2,073,600 + 518,400 =
        // 2,592,000.
        std::memcpy(frameImage.data() + area + area / 4, picture.cb, area / 4);
        times.copy += secondsSince(start);

        start = Clock::now();
        // Presents from the decoder's own planes, not from frameImage, so the copy above is a
        // separate cost.
        presented += presenter.present(picture.y, picture.cr, picture.cb);
        times.present += secondsSince(start);
    }
    // The presenter was created on the window's handle, so it is released before that handle
    // leaves the registry.
    presenter.release();
    H264DecDestroy(decoder);
    custommp4_close(file);
    halvera::display::WindowRegistry::instance().remove(handle);

    // Reading is part of this sum. With read 1 s, decode 6 s, copy 1 s and present 2 s, 500
    // pictures give 62.5 frames per second here and 50 with presenting.
    const double decodeAndCopy = times.read + times.decode + times.copy;
    const double total = decodeAndCopy + times.present;
    std::printf("pictures %d of %ux%u, presented %d\n", pictures, width, height, presented);
    std::printf("read %.3f s, decode %.3f s, copy %.3f s, present %.3f s (lock, plane copy, conversion)\n", times.read,
                times.decode, times.copy, times.present);
    std::printf("decode_copy_seconds %.3f\n", decodeAndCopy);
    std::printf("decode_copy_fps %.1f\n", pictures / decodeAndCopy);
    std::printf("with_present_fps %.1f\n", pictures / total);
    std::printf("present_share %.1f%%\n", 100.0 * times.present / total);
    return pictures > 0 ? 0 : 1;
}
