// Reads every video and audio frame of a 100 MiB recording through the
// container library and compares the speed with reading the same file
// sequentially with plain buffered reads, in the same run: once in 64 KiB
// pieces (raw throughput) and once object by object in stored order (the
// least work any reader of this layout does). Both references read from
// the page cache, like the library.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"
#include "tools/recmaker/recording_maker.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace recmaker = halvera::recmaker;

constexpr std::size_t kTargetBytes = 100u << 20;
constexpr std::uint32_t kFramesPerSegment = 500;

// Frames of 20 to 60 KB at 25 frames/s with a voice frame every 40 ms,
// cut into segments of 500 frames.
recmaker::Recording makeRecording() {
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> frameSize(20000, 60000);
    recmaker::Recording recording;
    recording.width = 704;
    recording.height = 576;
    std::size_t bytes = 0;
    for (std::uint32_t frame = 0; bytes < kTargetBytes; ++frame) {
        if (frame % kFramesPerSegment == 0) {
            recording.segments.emplace_back();
            recording.segments.back().startTime = frame * 40;
        }
        auto& segment = recording.segments.back();
        std::vector<std::uint8_t> payload(frameSize(random), static_cast<std::uint8_t>(frame));
        bytes += payload.size() + 168 + 52;
        segment.video.push_back({std::move(payload), frame * 40, static_cast<std::uint8_t>(frame % 50 ? 1 : 5), {}});
        segment.audio.push_back({std::vector<std::uint8_t>(168, 0x11), frame * 40 + 20});
        segment.endTime = frame * 40 + 40;
    }
    return recording;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plain buffered reads of the whole file, front to back.
double readSequentially(const std::filesystem::path& path, std::uint64_t& checksum) {
    const auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> buffer(65536);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) checksum += buffer[got - 1];
    std::fclose(file);
    return seconds(Clock::now() - start);
}

// The objects of the file in stored order, as a reader that never seeks
// would take them: header, then per segment its header, tables and payloads.
std::vector<std::size_t> objectSizes(const recmaker::Recording& recording) {
    std::vector<std::size_t> sizes{200};
    for (const auto& segment : recording.segments) {
        sizes.insert(sizes.end(), {48, segment.video.size() * 28, segment.audio.size() * 24});
        for (std::size_t i = 0; i < segment.video.size(); ++i) sizes.insert(sizes.end(), {segment.video[i].payload.size(), 168});
    }
    return sizes;
}

// The same objects read front to back with one buffered read each.
double readObjectsInOrder(const std::filesystem::path& path, const std::vector<std::size_t>& sizes,
                          std::uint64_t& checksum) {
    const auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> buffer(*std::max_element(sizes.begin(), sizes.end()));
    for (std::size_t size : sizes)
        if (std::fread(buffer.data(), size, 1, file) == 1) checksum += buffer[size - 1];
    std::fclose(file);
    return seconds(Clock::now() - start);
}

// Every video frame, then every audio frame, each stream through its own
// handle as the two playback loops do.
double readFrames(const std::filesystem::path& path, std::uint64_t& checksum, std::uint64_t& payloadBytes) {
    const auto start = Clock::now();
    std::uint32_t timeStamp = 0, delta = 0;
    std::uint8_t type = 0;
    CustomMp4File* video = custommp4_open(path.c_str(), 0, 0);
    const std::uint32_t capacity = custommp4::videoFrameBufferSize(video);
    std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(capacity, 172));
    for (std::uint32_t n = custommp4_get_video_frame_count(video); n > 0; --n) {
        const std::uint32_t got = custommp4_read_video_frame(video, buffer.data(), capacity, &timeStamp, &delta, &type);
        if (got == 0) continue;
        checksum += buffer[got - 1];
        payloadBytes += got;
    }
    custommp4_close(video);
    CustomMp4File* audio = custommp4_open(path.c_str(), 0, 0);
    while (std::uint32_t got = custommp4_read_audio_frame(audio, buffer.data(), 172, &timeStamp, &delta)) {
        checksum += buffer[got - 1];
        payloadBytes += got;
    }
    custommp4_close(audio);
    return seconds(Clock::now() - start);
}

}  // namespace

int main() {
    const auto path = std::filesystem::temp_directory_path() / "halvera-bench-container.ifv";
    const recmaker::Recording recording = makeRecording();
    recmaker::writeRecording(path, recording);
    const std::vector<std::size_t> sizes = objectSizes(recording);
    const double fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);

    // Alternate the two, keep the best of each: both read from the page cache.
    double bestSequential = 1e9, bestObjects = 1e9, bestFrames = 1e9;
    std::uint64_t checksum = 0, payloadBytes = 0;
    for (int round = 0; round < 5; ++round) {
        bestSequential = std::min(bestSequential, readSequentially(path, checksum));
        bestObjects = std::min(bestObjects, readObjectsInOrder(path, sizes, checksum));
        payloadBytes = 0;
        bestFrames = std::min(bestFrames, readFrames(path, checksum, payloadBytes));
    }
    std::filesystem::remove(path);

    const double sequentialRate = fileMiB / bestSequential;
    const double objectsRate = fileMiB / bestObjects;
    const double framesRate = fileMiB / bestFrames;
    std::printf("recording            %.1f MiB, %.1f MiB of payloads\n", fileMiB,
                static_cast<double>(payloadBytes) / (1 << 20));
    std::printf("fread, 64 KiB pieces %8.1f MiB/s\n", sequentialRate);
    std::printf("fread, object by obj %8.1f MiB/s\n", objectsRate);
    std::printf("custommp4 frames     %8.1f MiB/s\n", framesRate);
    std::printf("ratio to 64 KiB      %8.2f\n", framesRate / sequentialRate);
    std::printf("ratio to objects     %8.2f (goal: at least 0.80)\n", framesRate / objectsRate);
    std::printf("checksum             %llu\n", static_cast<unsigned long long>(checksum));
    return 0;
}
