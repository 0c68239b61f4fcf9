/*
 * Builds predictable recordings, damages their files and reads them back, so a test can compare
 * what a reader returns with what was put in. Payload bytes follow from the frame number alone,
 * and segments are filled from them. Reads start from marker values that show which outputs the
 * call set.
 */
#include "tests/container/container_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace halvera::test {

std::string printedBy(const std::function<void()>& call) {
    // Text still buffered from before would otherwise be flushed into the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::uint8_t> payloadFor(std::uint32_t frame, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    // Wraps at 256: frame 9 starts at 279, stored as 23.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(frame * 31 + i);
    return bytes;
}

recmaker::Segment makeSegment(std::uint32_t start, std::uint32_t videoCount, std::uint32_t audioCount,
                              std::uint32_t keyEvery, std::uint32_t firstFrame) {
    recmaker::Segment segment;
    segment.startTime = start;
    segment.endTime = start + 40 * std::max(videoCount, audioCount);
    for (std::uint32_t i = 0; i < videoCount; ++i) {
        const std::uint32_t frame = firstFrame + i;
        // Key frames follow the running frame number, not the place in the segment: start 240,
        // firstFrame 6 and keyEvery 5 put the first at frame 10, 400 ms.
        segment.video.push_back({payloadFor(frame, 100 + frame % 7), start + 40 * i,
                                 static_cast<std::uint8_t>(frame % keyEvery == 0 ? 5 : 1), {}});
    }
    for (std::uint32_t i = 0; i < audioCount; ++i)
        segment.audio.push_back({payloadFor(1000 + firstFrame + i, 168), start + 40 * i + 20});
    return segment;
}

std::int64_t segmentStart(const std::vector<std::uint8_t>& b, int index) {
    std::int64_t at = 200;
    for (int i = 0; i < index; ++i)
        at += b[at + 16] | (b[at + 17] << 8) | (b[at + 18] << 16) | (std::int64_t{b[at + 19]} << 24);
    // The top byte is widened before shifting so a size of 2 GiB or more stays positive.
    return at;
}

void patchFile(const std::filesystem::path& path, std::int64_t at, const std::vector<std::uint8_t>& bytes) {
    // Opening for input as well keeps the existing contents; output alone would truncate the file.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(at);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

VideoRead readVideo(CustomMp4File* file, std::uint32_t capacity) {
    // A time stamp still 0xDEADBEEF after a zero result tells the end from a frame passed over.
    VideoRead read{0, 0xDEADBEEF, 0xDEADBEEF, 0xEE, std::vector<std::uint8_t>(capacity)};
    read.result = custommp4_read_video_frame(file, read.bytes.data(), capacity, &read.timeStamp, &read.delta,
                                             &read.frameType);
    read.bytes.resize(read.result);
    return read;
}

AudioRead readAudio(CustomMp4File* file, std::uint32_t capacity) {
    AudioRead read{0, 0xDEADBEEF, 0xDEADBEEF, std::vector<std::uint8_t>(capacity)};
    read.result = custommp4_read_audio_frame(file, read.bytes.data(), capacity, &read.timeStamp, &read.delta);
    read.bytes.resize(read.result);
    return read;
}

}  // namespace halvera::test
