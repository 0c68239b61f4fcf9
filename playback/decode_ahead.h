// Frames read and decoded a few at a time while a run plays plainly: the
// decoder works in short bursts with its tables and pictures still in the
// processor's caches, rather than waking cold for every picture (a picture
// decoded 40 ms after the last costs a tenth to a half more than one
// decoded right after it; bench/decode_pace). The loop still reads and
// decodes one frame after another, in the same order and with the same
// results: a frame decoded ahead is handed over when the loop reads it,
// and its picture when the loop decodes it.
//
// Only the loop's own reads and decodes go through here. Before the loop
// moves the reader or resets the decoder (a seek, a step back) it drops
// what was decoded ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/h264dec/h264dec.h"
#include "playback/frame_source.h"
#include "playback/outcome.h"
#include "playback/recording_reads.h"

namespace halvera::playback {

class DecodeAhead {
public:
    DecodeAhead(FrameSource& source, H264DecHandle decoder) : source_(source), decoder_(decoder) {}

    // The next frame in stored order into `buffer`, as the source gives it.
    FrameRead read(std::vector<std::uint8_t>& buffer);
    // The frame read last, decoded: Done with its picture in `picture`, or
    // NoneYet, as the decoder answers.
    Outcome decode(std::span<const std::uint8_t> unit, std::int64_t timeStamp, DecodedPicture& picture);

    // Reads and decodes up to `frames` frames now, after those read. Stops
    // at a read that gives no frame and at a frame stamped after
    // `lastStamp` (both left for the loop, undecoded).
    void decodeAhead(std::size_t frames, std::uint32_t lastStamp);
    // Forgets the frames read ahead: the reader and the decoder are moved.
    void drop();
    bool holdsFrames() const { return !ahead_.empty(); }

private:
    struct Frame {
        FrameRead read;
        std::vector<std::uint8_t> bytes;
        bool decoded = false;
        Outcome outcome = Outcome::NoneYet;
        DecodedPicture picture{};
        std::shared_ptr<const void> kept;  // the picture's planes
    };

    std::vector<std::uint8_t> spareBuffer();

    FrameSource& source_;
    H264DecHandle decoder_;
    std::deque<Frame> ahead_;
    std::optional<Frame> current_;  // the frame read last, when it was read ahead
    // The planes of the picture handed over last, held while the loop may
    // still read them.
    std::shared_ptr<const void> handedOver_;
    std::vector<std::vector<std::uint8_t>> spares_;
};

}  // namespace halvera::playback
