/*
 * Walks the video index segment by segment and compares each stamp with the one before it. The
 * last stamp is carried over from one segment to the next, so a jump between two segments counts
 * as well.
 */
#include "recording_set/inner_gaps.h"

#include "container/custommp4_file.h"
#include "container/custommp4_inspect.h"

namespace halvera::recording_set {

std::optional<std::vector<StampGap>> readInnerGaps(const std::filesystem::path& path) {
    const custommp4::OwnedFile file = custommp4::openForReading(path.string());
    if (!file) return std::nullopt;
    std::vector<StampGap> gaps;
    std::optional<std::uint32_t> previous;
    std::vector<custommp4::VideoIndexRecord> records;
    const auto segments = static_cast<std::uint32_t>(custommp4::segmentViews(file.get()).size());
    for (std::uint32_t s = 0; s < segments; ++s) {
        if (!custommp4::videoRecordsOf(file.get(), s, records)) return std::nullopt;
        for (const custommp4::VideoIndexRecord& record : records) {
            // The sum is taken in 64 bits, since a stamp near the 32-bit limit would wrap. A stamp
            // that runs backwards is no gap.
            if (previous && std::uint64_t{record.timeStamp} >= std::uint64_t{*previous} + kInnerGapMs)
                gaps.push_back({*previous, record.timeStamp});
            previous = record.timeStamp;
        }
    }
    return gaps;
}

}  // namespace halvera::recording_set
