// The first picture of a recording: frames are read in stored order and
// handed to the decoder until it gives a whole picture, which for a sound
// recording is its first key frame. The search is bounded in frames, bytes
// and time, so a damaged or hostile file ends it quickly; frames are read
// into a buffer as long as the recording's longest frame within the
// container's bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvera::thumbnailer {

struct SearchLimits {
    std::uint32_t maxFrames = 500;                 // video frames read at most
    std::uint64_t maxBytes = 64u << 20;            // payload bytes read at most
    std::chrono::milliseconds maxTime{10'000};     // wall-clock time for the search
};

// A decoded picture as tightly packed 4:2:0 planes: luma rows of `width`
// bytes, chroma rows of `width / 2` bytes; width and height are even.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> y, cb, cr;
};

struct PictureSearch {
    bool opened = false;             // the container library opened the file as a recording
    std::optional<Picture> picture;  // nothing when none was found within the limits
};

PictureSearch firstPicture(const std::string& path, const SearchLimits& limits = {});

}  // namespace halvera::thumbnailer
