/*
 * Sorts the time stamps and reports neighbours more than 10 s apart: 0, 5000 and 15001 give one
 * gap, from 5000 to 15001.
 */
#include "tools/common/time_line_gaps.h"

#include <algorithm>

namespace halvera::tools {

std::vector<TimeLineGap> timeLineGaps(std::vector<std::uint32_t> stamps) {
    std::sort(stamps.begin(), stamps.end());
    std::vector<TimeLineGap> gaps;
    for (std::size_t k = 1; k < stamps.size(); ++k)
        if (std::int64_t{stamps[k]} - stamps[k - 1] > kLongestPauseMs) gaps.push_back({stamps[k - 1], stamps[k]});
    return gaps;
}

}  // namespace halvera::tools
