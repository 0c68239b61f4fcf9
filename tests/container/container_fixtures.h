// Helpers shared by the container tests: a scratch folder, recordings made
// with the recording maker, and standard output captured while a call runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "container/custommp4.h"
#include "tests/support/named_cases.h"
#include "tests/support/scratch_dir.h"
#include "tools/recmaker/recording_maker.h"

namespace halvera::test {
namespace {
using halvera::test::PrintTo;  // beside the cases, where GoogleTest looks for it
}  // namespace

// What a call printed on standard output.
std::string printedBy(const std::function<void()>& call);

// A payload whose bytes tell which frame it is.
std::vector<std::uint8_t> payloadFor(std::uint32_t frame, std::size_t length);

// A segment of `videoCount` video frames every 40 ms and `audioCount` audio
// frames every 40 ms from `start`, key frames every `keyEvery` video frames.
recmaker::Segment makeSegment(std::uint32_t start, std::uint32_t videoCount, std::uint32_t audioCount,
                              std::uint32_t keyEvery = 5, std::uint32_t firstFrame = 0);

// Where segment `index` of a recording's bytes starts, following the sizes
// stored before it.
std::int64_t segmentStart(const std::vector<std::uint8_t>& bytes, int index);

// Overwrites bytes of a file in place.
void patchFile(const std::filesystem::path& path, std::int64_t at, const std::vector<std::uint8_t>& bytes);

// Opens a file in read mode; null if it cannot.
struct OpenedFile {
    CustomMp4File* handle = nullptr;
    ~OpenedFile() {
        if (handle != nullptr) custommp4_close(handle);
    }
};

struct VideoRead {
    std::uint32_t result;
    std::uint32_t timeStamp;
    std::uint32_t delta;
    std::uint8_t frameType;
    std::vector<std::uint8_t> bytes;
};

VideoRead readVideo(CustomMp4File* file, std::uint32_t capacity = 65536);

struct AudioRead {
    std::uint32_t result;
    std::uint32_t timeStamp;
    std::uint32_t delta;
    std::vector<std::uint8_t> bytes;
};

AudioRead readAudio(CustomMp4File* file, std::uint32_t capacity = 172);

}  // namespace halvera::test
