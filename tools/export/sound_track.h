// Lays decoded voice frames on the export's time line: each frame's samples
// go where its time stamp says, 8000 samples per second from the clip's
// start. Small differences between the time stamps and the sample count
// (time stamps are whole milliseconds) are let be; a gap is filled with
// silence and an overlap is cut from the later frame, so that the sound
// stays in step with the picture over any length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvera::exporter {

class SoundTrack {
public:
    // Sound ends at `endMs` (relative to the clip's start), when given.
    explicit SoundTrack(std::optional<std::int64_t> endMs);

    // Places the samples of a frame stamped `timeMs` after the clip's start
    // (negative: before it). Returns the samples that can be written now;
    // they follow the previous ones without a gap.
    std::span<const std::int16_t> place(std::int64_t timeMs, std::span<const std::int16_t> samples);

    std::int64_t samplesPlaced() const { return placed_; }
    std::int64_t silenceAdded() const { return silence_; }
    std::int64_t samplesDropped() const { return dropped_; }
    // Frames whose time stamps jumped too far ahead to be filled with silence.
    std::int64_t jumps() const { return jumps_; }

    // Largest difference, in samples, between a frame's time stamp and where
    // the previous samples end that is let be.
    static constexpr std::int64_t kSlackSamples = 160;  // 20 ms
    // Longest gap filled with silence; a time stamp further ahead is a fault.
    static constexpr std::int64_t kMaxGapSamples = 10 * 60 * 8000;  // 10 minutes

private:
    std::optional<std::int64_t> endSample_;
    std::int64_t placed_ = 0;
    std::int64_t silence_ = 0;
    std::int64_t dropped_ = 0;
    std::int64_t jumps_ = 0;
    std::vector<std::int16_t> out_;
};

}  // namespace halvera::exporter
