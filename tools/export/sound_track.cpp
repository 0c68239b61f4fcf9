#include "tools/export/sound_track.h"

#include <algorithm>

#include "tools/export/media_writer.h"

namespace halvera::exporter {

SoundTrack::SoundTrack(std::optional<std::int64_t> endMs) {
    if (endMs) endSample_ = *endMs * kSoundRate / 1000;
}

std::span<const std::int16_t> SoundTrack::place(std::int64_t timeMs, std::span<const std::int16_t> samples) {
    out_.clear();
    const std::int64_t target = timeMs * kSoundRate / 1000;
    const std::int64_t gap = target - placed_;
    std::int64_t skip = 0;
    if (gap > kMaxGapSamples) {
        ++jumps_;  // a time stamp far ahead of the sound so far: the frame follows on instead
    } else if (gap > kSlackSamples) {
        const std::int64_t room = endSample_ ? std::max<std::int64_t>(0, *endSample_ - placed_) : gap;
        out_.assign(static_cast<std::size_t>(std::min(gap, room)), 0);
        silence_ += gap;
    } else if (gap < -kSlackSamples || target < 0) {
        skip = -gap;  // the part that overlaps earlier sound or lies before the clip's start
    }
    skip = std::min<std::int64_t>(skip, static_cast<std::int64_t>(samples.size()));
    dropped_ += skip;
    out_.insert(out_.end(), samples.begin() + skip, samples.end());
    if (endSample_) {
        const std::int64_t room = std::max<std::int64_t>(0, *endSample_ - placed_);
        if (static_cast<std::int64_t>(out_.size()) > room) out_.resize(static_cast<std::size_t>(room));
    }
    placed_ += static_cast<std::int64_t>(out_.size());
    return out_;
}

}  // namespace halvera::exporter
