// Gaps in a recording's time line: where neither the video nor the sound
// has a frame for longer than kLongestPauseMs (a recorder that paused, or a
// jump of its clock). Shorter pauses are the recording's own: the picture
// holds and the sound is silent.
#pragma once

#include <cstdint>
#include <vector>

namespace halvera::tools {

inline constexpr std::int64_t kLongestPauseMs = 10'000;

struct TimeLineGap {
    std::uint32_t after = 0;   // the time stamp of the last frame before the gap
    std::uint32_t before = 0;  // the time stamp of the first frame after it
    std::uint32_t lengthMs() const { return before - after; }
};

// The gaps between the time stamps of the frames of both streams, in any
// order, in time order.
std::vector<TimeLineGap> timeLineGaps(std::vector<std::uint32_t> stamps);

}  // namespace halvera::tools
