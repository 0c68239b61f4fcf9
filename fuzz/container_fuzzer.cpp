// The input is a whole recording file. It is opened as the playback loops
// open it, every frame of both streams is read into buffers of the sizes
// readers use (the video buffer sized from the index's frame lengths), and
// the reader is seeked through the recording, both ways, with more reads
// after each seek. The outline that a set of recordings reads without the
// index tables must agree with what the open recording says.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "container/custommp4_outline.h"

namespace {

constexpr std::uint32_t kAudioBufferSize = 172;  // the audio loop's frame buffer
// Far more reads than the frames a recording of the fuzzer's size can hold
// bound each pass, so that a reader that never runs dry shows as a slow unit.
constexpr int kReadsPerPass = 20'000;

int recordingFile = -1;
std::string recordingPath;

// A video frame buffer exactly as large as the capacity passed, so that a
// write past it is caught.
struct VideoBuffer {
    std::uint32_t capacity;
    std::unique_ptr<std::uint8_t[]> bytes;
};

// Reads until the reader has given nothing for a while.
void readVideo(CustomMp4File* file, VideoBuffer& buffer, int limit) {
    int idle = 0;
    for (int call = 0; call < limit && idle < 64; ++call) {
        std::uint32_t timeStamp = 0, delta = 0;
        std::uint8_t frameType = 0;
        const std::uint32_t bytes =
            custommp4_read_video_frame(file, buffer.bytes.get(), buffer.capacity, &timeStamp, &delta, &frameType);
        if (bytes > buffer.capacity || bytes > CUSTOMMP4_MAX_FRAME_LENGTH) std::abort();
        idle = bytes == 0 ? idle + 1 : 0;
    }
}

void readAudio(CustomMp4File* file, std::vector<std::uint8_t>& buffer, int limit) {
    int idle = 0;
    for (int call = 0; call < limit && idle < 64; ++call) {
        std::uint32_t timeStamp = 0, delta = 0;
        const std::uint32_t bytes = custommp4_read_audio_frame(file, buffer.data(), kAudioBufferSize, &timeStamp, &delta);
        if (bytes > kAudioBufferSize) std::abort();
        idle = bytes == 0 ? idle + 1 : 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's diagnostics would flood the fuzzer's output.
    if (std::FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
    recordingFile = memfd_create("recording", 0);
    if (recordingFile < 0) std::abort();
    recordingPath = "/proc/self/fd/" + std::to_string(recordingFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(recordingFile, 0) != 0) std::abort();
    if (size != 0 && pwrite(recordingFile, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    const std::optional<custommp4::RecordingOutline> outline = custommp4::readRecordingOutline(recordingPath);
    CustomMp4File* file = custommp4_open(recordingPath.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) return 0;
    (void)custommp4_has_audio(file);
    (void)custommp4_get_video_frame_count(file);
    const std::uint32_t duration = custommp4_get_duration(file);
    if (!outline || outline->width != custommp4_get_width(file) || outline->height != custommp4_get_height(file) ||
        outline->duration != duration || outline->startTime != custommp4_get_start_time(file))
        std::abort();
    CustomMp4VideoFrameLengths lengths{};
    if (custommp4_get_video_frame_lengths(file, &lengths) == 1) {
        if (lengths.longest_within_bound > CUSTOMMP4_MAX_FRAME_LENGTH || lengths.longest_within_bound > lengths.longest ||
            (lengths.over_bound != 0) != (lengths.longest > CUSTOMMP4_MAX_FRAME_LENGTH))
            std::abort();
    } else if (lengths.longest != 0 || lengths.longest_within_bound != 0 || lengths.over_bound != 0) {
        std::abort();
    }

    const std::uint32_t capacity = custommp4::videoFrameBufferSize(file);
    VideoBuffer video{capacity, std::unique_ptr<std::uint8_t[]>(new std::uint8_t[capacity])};
    std::vector<std::uint8_t> audio(kAudioBufferSize);
    readVideo(file, video, kReadsPerPass);
    readAudio(file, audio, kReadsPerPass);

    const std::uint32_t targets[] = {0, duration / 3, duration / 2, duration, duration + 1, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (const std::uint32_t target : targets) {
        const int moved = custommp4_seek_to_time_stamp(file, target);
        if (moved < -1 || moved > 1) std::abort();
        readVideo(file, video, 8);
        readAudio(file, audio, 8);
        const int keyed = custommp4_seek_to_key_frame_at_or_before(file, target);
        if (keyed < -1 || keyed > 1) std::abort();
        readVideo(file, video, 8);
        readAudio(file, audio, 8);
    }
    custommp4_seek_to_time_stamp(file, 0);
    readVideo(file, video, kReadsPerPass);
    readAudio(file, audio, kReadsPerPass);
    custommp4_close(file);
    return 0;
}
