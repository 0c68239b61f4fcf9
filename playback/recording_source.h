// One recording as a run's frame source: its own stamps, run time 0 at its
// first segment's start, its own duration.
#pragma once

#include <memory>
#include <string>

#include "container/custommp4_file.h"
#include "playback/frame_source.h"

namespace halvera::playback {

class RecordingSource final : public FrameSource {
public:
    // None when the recording cannot be opened.
    static std::unique_ptr<RecordingSource> open(const std::string& path);

    const SourceFacts& facts() const override { return facts_; }
    FrameRead readVideoFrame(std::vector<std::uint8_t>& buffer) override;
    FrameRead readAudioFrame(std::span<std::uint8_t> buffer) override;
    Outcome seekToKeyFrameAtOrBefore(std::uint32_t stamp) override;
    std::uint32_t framesOverBound() override;

private:
    explicit RecordingSource(custommp4::OwnedFile file);

    custommp4::OwnedFile file_;
    SourceFacts facts_;
    std::uint32_t frameBufferSize_ = 0;  // asked of the index at the first read
};

}  // namespace halvera::playback
