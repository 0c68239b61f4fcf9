// Builds complete custommp4 recordings from frames given as payloads with
// time stamps: the four header objects, any number of segments with chosen
// capacities, counts and times, the index tables and the payloads. Tests make
// their fixtures with it; a few fields can be set to wrong values on purpose
// to make damaged recordings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvera::recmaker {

struct VideoFrame {
    std::vector<std::uint8_t> payload;
    std::uint32_t timeStamp = 0;
    std::uint8_t frameType = 1;  // 5 marks a key frame
    // Payload position stored in the index record instead of the real one;
    // the payload itself is then not written.
    std::optional<std::uint32_t> storedPosition;
};

struct AudioFrame {
    std::vector<std::uint8_t> payload;  // padded with zeros to the recording's audio frame size
    std::uint32_t timeStamp = 0;
};

struct Segment {
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    std::vector<VideoFrame> video;
    std::vector<AudioFrame> audio;
    // Record slots reserved for each index table; at least the frame count.
    std::optional<std::uint32_t> videoCapacity;
    std::optional<std::uint32_t> audioCapacity;

    // Deliberate damage.
    bool wrongIdentifier = false;
    std::optional<std::uint32_t> storedSize;        // segment size field
    std::optional<std::uint32_t> storedVideoCount;  // frame count fields
    std::optional<std::uint32_t> storedAudioCount;
    std::optional<std::uint32_t> storedVideoCapacity;  // capacity fields; the space reserved stays as above
    std::optional<std::uint32_t> storedAudioCapacity;
};

struct Recording {
    std::uint16_t width = 352;
    std::uint16_t height = 288;
    float frameRate = 25.0f;
    std::uint32_t audioFrameSize = 168;
    std::uint32_t creationTime = 0;
    std::string fileText = "This is custommp4 file ver 1";
    std::vector<Segment> segments;
    // Bytes of zeros before the container start, for base offsets other than 0.
    std::uint32_t leadingBytes = 0;

    // Deliberate damage.
    std::optional<std::uint32_t> storedSegmentCount;
    std::uint32_t filePropertiesSize = 68;
};

// The whole file as bytes. Throws std::invalid_argument for frames that do
// not fit the recording (an audio payload longer than the frame size, a
// capacity below the frame count).
std::vector<std::uint8_t> buildRecording(const Recording& recording);

// Writes the recording to `path`. Throws std::runtime_error when it cannot.
void writeRecording(const std::filesystem::path& path, const Recording& recording);

}  // namespace halvera::recmaker
