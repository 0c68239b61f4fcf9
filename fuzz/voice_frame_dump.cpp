// voice_frame_dump RECORDING OUT_PREFIX [COUNT]: writes the first COUNT (8)
// stored audio frames of a recording, each to OUT_PREFIX-N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "container/custommp4.h"

// Reads stored audio frames in order and gives each non-empty one a file of its own. The exit
// status is 0 only when exactly COUNT frames were written, 1 when the recording cannot be opened,
// a write fails or frames run short, and 2 on wrong usage.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: voice_frame_dump RECORDING OUT_PREFIX [COUNT]\n");
        return 2;
    }
    const int count = argc > 3 ? std::atoi(argv[3]) : 8;
    CustomMp4File* file = custommp4_open(argv[1], CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) return 1;
    std::uint8_t frame[256];
    int written = 0;
    // Empty reads use up calls too, so a recording with fewer than COUNT frames still ends the
    // loop.
    for (int call = 0; call < 10'000 && written < count; ++call) {
        std::uint32_t timeStamp = 0, delta = 0;
        const std::uint32_t bytes = custommp4_read_audio_frame(file, frame, sizeof frame, &timeStamp, &delta);
        if (bytes == 0) continue;
        const std::string path = std::string(argv[2]) + "-" + std::to_string(written++);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        // Buffered bytes may reach the disk only at fclose, so its result counts as well.
        if (out == nullptr || std::fwrite(frame, 1, bytes, out) != bytes || std::fclose(out) != 0) return 1;
    }
    custommp4_close(file);
    return written == count ? 0 : 1;
}
