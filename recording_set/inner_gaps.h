// The gaps inside a recording: where its video stamps jump by a second or
// more. They need the whole video index, so they are read only when asked
// for, one recording at a time, long after the set has opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace halvera::recording_set {

// Stamps of the picture before a gap and of the one after it.
struct StampGap {
    std::uint32_t lastBefore = 0;
    std::uint32_t firstAfter = 0;
};

// Consecutive video stamps this far apart or more are a gap.
inline constexpr std::uint32_t kInnerGapMs = 1000;

// The gaps of the recording at `path`; nothing when it cannot be opened or
// its index cannot be read.
std::optional<std::vector<StampGap>> readInnerGaps(const std::filesystem::path& path);

}  // namespace halvera::recording_set
