// Where the loops take their frames from. Each loop opens a source of its
// own for a run: one recording (recording_source.h), or a chain of
// recordings on one time line (chain_source.h). Stamps come as the source
// gives them: run time is a stamp's distance from `origin()`.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "playback/outcome.h"
#include "playback/recording_reads.h"
#include "playback/run_recordings.h"

namespace halvera::playback {

// What a run's source says of itself when it opens.
struct SourceFacts {
    std::uint32_t origin = 0;  // the stamp at run time 0
    std::uint32_t durationMs = 0;
    std::int32_t width = 0;  // of the first recording's pictures
    std::int32_t height = 0;
    bool hasVideo = false;  // the first recording has a video frame
    bool hasSound = false;
};

class FrameSource {
public:
    virtual ~FrameSource() = default;

    virtual const SourceFacts& facts() const = 0;
    // The next video frame in stored order into `buffer`, which the source
    // first makes long enough for any frame of the recording it reads.
    virtual FrameRead readVideoFrame(std::vector<std::uint8_t>& buffer) = 0;
    virtual FrameRead readAudioFrame(std::span<std::uint8_t> buffer) = 0;
    // Both streams to the key frame at or before `stamp`: Done or Failed.
    virtual Outcome seekToKeyFrameAtOrBefore(std::uint32_t stamp) = 0;
    // Video frames of the first recording longer than any reader takes.
    virtual std::uint32_t framesOverBound() = 0;
};

// The source of `recordings` for one loop; none when its first recording
// cannot be opened.
std::unique_ptr<FrameSource> openFrameSource(const RunRecordings& recordings);

}  // namespace halvera::playback
