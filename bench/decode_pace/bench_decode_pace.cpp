// bench_decode_pace RECORDING.ifv [FRAMES]: what the pace of decoding costs.
// The recording's video frames (250 unless given) are read into memory,
// then decoded by the player's H.264 decoder four ways, each with a decoder
// of its own: all in a row (as the decode floor of bench/picture does), one
// every 40 ms (as playback at 1x does), and in bursts of 4 and of 8 every
// 4 and 8 frames' time (as a decoder working ahead into a queue would).
// Prints the decoding thread's CPU time for each, and each against the row.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "platform/h264dec/h264dec.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameTime = std::chrono::milliseconds(40);

struct Frame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t stamp = 0;
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Decodes every frame, `burst` at a time, each burst starting a burst's
// worth of frame times after the one before; 0 means all in a row.
double decodeCpuSeconds(const std::vector<Frame>& frames, std::uint32_t width, std::uint32_t height, int burst) {
    const DecoderAttributes attributes = H264DecAttributesWithPlanesAsDecoded(H264DecAttributesFollowingSize(width, height));
    H264DecHandle decoder = H264DecCreate(&attributes);
    if (decoder == nullptr) std::exit(1);
    DecodedPicture picture{};
    const double start = threadCpuSeconds();
    Clock::time_point due = Clock::now();
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (burst > 0 && f % static_cast<std::size_t>(burst) == 0) {
            std::this_thread::sleep_until(due);
            due += kFrameTime * burst;
        }
        (void)H264DecAU(decoder, frames[f].bytes.data(), static_cast<std::uint32_t>(frames[f].bytes.size()),
                        frames[f].stamp, &picture, 0);
    }
    while (H264DecDrain(decoder, &picture) == 0) {
    }
    const double used = threadCpuSeconds() - start;
    H264DecDestroy(decoder);
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_decode_pace RECORDING.ifv [FRAMES]\n");
        return 2;
    }
    const std::size_t wanted = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 250;
    CustomMp4File* file = custommp4_open(argv[1], 0, 0);
    if (file == nullptr) return 1;
    const std::uint32_t width = custommp4_get_width(file);
    const std::uint32_t height = custommp4_get_height(file);
    std::vector<std::uint8_t> buffer(custommp4::videoFrameBufferSize(file));
    std::vector<Frame> frames;
    while (frames.size() < wanted) {
        std::uint32_t stamp = 0, delta = 0;
        std::uint8_t type = 0;
        const std::uint32_t bytes = custommp4_read_video_frame(file, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                                               &stamp, &delta, &type);
        if (bytes == 0) break;
        frames.push_back({{buffer.begin(), buffer.begin() + bytes}, stamp});
    }
    custommp4_close(file);
    std::printf("%ux%u, %zu frames, the decoding thread's CPU time:\n", width, height, frames.size());
    const double row = decodeCpuSeconds(frames, width, height, 0);
    std::printf("  all in a row          %.3f s\n", row);
    for (const int burst : {1, 4, 8}) {
        const double paced = decodeCpuSeconds(frames, width, height, burst);
        std::printf("  %d at a time, paced   %.3f s, %.2f of the row\n", burst, paced, paced / row);
    }
    return 0;
}
