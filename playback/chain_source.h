// A chain of recordings as one run's frame source. Each recording is
// opened when the run reaches it (or a seek lands in it) and closed when
// the run leaves it; its frames come with their stamps moved onto the run's
// time line, so that the loops see one recording whose pictures and sound
// go on from each link to the next. A source serves one loop: it follows
// the stream that is read of it (links without sound are passed over
// unopened when sound is read).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "playback/frame_source.h"
#include "playback/recording_source.h"
#include "playback/run_recordings.h"

namespace halvera::playback {

// The stamp at run time 0 of a chain: far enough above 0 that the frames a
// seek decodes before a link's first stamp still have stamps of their own.
inline constexpr std::uint32_t kChainOrigin = 1u << 30;
// The longest run time of a chain, well within the run's 32-bit positions.
inline constexpr std::uint32_t kLongestChainMs = 20u * 24 * 3600 * 1000;

class ChainSource final : public FrameSource {
public:
    // None when `links` is empty or its first recording cannot be opened.
    static std::unique_ptr<ChainSource> open(std::vector<ChainLink> links);

    const SourceFacts& facts() const override { return facts_; }
    FrameRead readVideoFrame(std::vector<std::uint8_t>& buffer) override;
    FrameRead readAudioFrame(std::span<std::uint8_t> buffer) override;
    Outcome seekToKeyFrameAtOrBefore(std::uint32_t stamp) override;
    std::uint32_t framesOverBound() override;

    // Which link is being read; for tests.
    std::size_t linkOnRead() const { return link_; }

private:
    enum class Stream { Video, Sound };
    ChainSource(std::vector<ChainLink> links, std::unique_ptr<RecordingSource> first);

    // Reads the next frame of `stream` from the links, moving on to the
    // next link where one ends.
    template <typename Read>
    FrameRead readFrame(Stream stream, Read read);
    // Opens link `link` to be read from its start (or where it is entered).
    bool enter(std::size_t link, Stream stream);
    // Stands the reader where the link on read begins to play.
    void seekToEntry();
    // Leaves the link on read for the next one that can be read; false
    // after the last.
    bool moveOn(Stream stream);
    // `read`'s stamps moved onto the run's time line from the link on read.
    FrameRead onRunTimeLine(FrameRead read) const;

    std::vector<ChainLink> links_;
    SourceFacts facts_;
    std::size_t link_ = 0;
    std::unique_ptr<RecordingSource> reader_;  // of links_[link_]; none once the chain ends
    // The link was entered where an earlier recording ended: its frames
    // before its first stamp played are passed over, and once one was, its
    // video waits for a key frame.
    bool entering_ = false;
    bool passedOverOnEntry_ = false;
};

}  // namespace halvera::playback
