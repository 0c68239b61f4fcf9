// halvera-recinfo: describes a recording: picture size, duration, frame
// counts and the time stamps of its first and last frames.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "custommp4.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("halvera-recinfo %s\n", HALVERA_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: halvera-recinfo RECORDING.ifv\nDescribes a recording: picture size, duration, "
                    "frame counts and the time stamps of its first and last frames.\n"
                    "--help prints this help, --version the version.\n");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: halvera-recinfo RECORDING.ifv\n");
        return 2;
    }
    CustomMp4File* file = custommp4_open(argv[1], CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) {
        std::fprintf(stderr, "halvera-recinfo: %s is not a readable recording\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint32_t timeStamp = 0, delta = 0, keyFrames = 0, videoFrames = 0, audioFrames = 0;
    std::uint32_t firstVideo = 0, lastVideo = 0;
    std::uint8_t frameType = 0;
    while (videoFrames < custommp4_get_video_frame_count(file)) {
        custommp4_read_video_frame(file, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &timeStamp,
                                   &delta, &frameType);
        if (videoFrames == 0) firstVideo = timeStamp;
        lastVideo = timeStamp;
        keyFrames += frameType == 5;
        ++videoFrames;
    }
    while (custommp4_read_audio_frame(file, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &timeStamp,
                                      &delta) != 0)
        ++audioFrames;
    std::printf("%s\n  picture   %ux%u\n  duration  %u ms\n  video     %u frames (%u key frames), %u ms to %u ms\n"
                "  audio     %u frames\n",
                argv[1], custommp4_get_width(file), custommp4_get_height(file), custommp4_get_duration(file),
                videoFrames, keyFrames, firstVideo, lastVideo, audioFrames);
    custommp4_close(file);
    return 0;
}
