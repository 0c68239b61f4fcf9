/*
 * Keeps a queue of frames read early, with their decoded pictures, and serves read and decode from
 * it before turning to the source and the decoder. read takes the front frame into current_, where
 * decode finds the finished picture, so each read must be followed by its decode before the next
 * read. Byte buffers circulate through spares_ instead of being allocated for each frame.
 */
#include "playback/decode_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/h264dec/kept_picture.h"
#include "playback/picture_decoding.h"

namespace halvera::playback {

FrameRead DecodeAhead::read(std::vector<std::uint8_t>& buffer) {
    if (current_) {
        spares_.push_back(std::move(current_->bytes));
        current_.reset();
    }
    if (ahead_.empty()) return source_.readVideoFrame(buffer);
    current_ = std::move(ahead_.front());
    ahead_.pop_front();
    const FrameRead read = current_->read;
    // The buffer only grows here; read.bytes tells how much of it the frame takes.
    if (buffer.size() < current_->bytes.size()) buffer.resize(current_->bytes.size());
    // A frame decoded ahead is not decoded again; the others are, from here.
    if (!current_->decoded && read.outcome == Outcome::Done)
        std::memcpy(buffer.data(), current_->bytes.data(), read.bytes);
    return read;
}

Outcome DecodeAhead::decode(std::span<const std::uint8_t> unit, std::int64_t timeStamp, DecodedPicture& picture) {
    if (current_ && current_->decoded) {
        current_->decoded = false;  // handed over once
        // handedOver_ is left alone, so the picture given out earlier stays readable.
        if (current_->outcome != Outcome::Done) return current_->outcome;
        picture = current_->picture;
        // Replaces the planes of the previous picture, which may be freed here; picture.frame
        // points into the new ones.
        handedOver_ = std::move(current_->kept);
        return Outcome::Done;
    }
    const Outcome outcome = decodeUnit(decoder_, unit, timeStamp, picture);
    if (outcome == Outcome::Done) handedOver_.reset();  // the planes are the decoder's now
    return outcome;
}

void DecodeAhead::decodeAhead(std::size_t frames, std::uint32_t lastStamp) {
    while (ahead_.size() < frames) {
        Frame& frame = ahead_.emplace_back();
        frame.bytes = spareBuffer();
        frame.read = source_.readVideoFrame(frame.bytes);
        // The frame stays queued with decoded false, so read still returns it in its turn.
        if (frame.read.outcome != Outcome::Done || frame.read.timeStamp > lastStamp) return;
        frame.decoded = true;
        frame.outcome =
            decodeUnit(decoder_, std::span(frame.bytes).first(frame.read.bytes), frame.read.timeStamp, frame.picture);
        // A frame that gave no picture still counts towards `frames`, and its outcome is kept for
        // decode to return.
        if (frame.outcome != Outcome::Done) continue;
        // The next decode writes other buffers; this picture's stay as they are.
        frame.kept = h264dec::keepPicture(frame.picture);
        if (!frame.kept) return;  // planes the next decode would write over
        frame.picture.frame = frame.kept.get();
    }
}

// handedOver_ is kept, since the loop may still be reading that picture.
void DecodeAhead::drop() {
    for (Frame& frame : ahead_) spares_.push_back(std::move(frame.bytes));
    ahead_.clear();
    if (current_) {
        spares_.push_back(std::move(current_->bytes));
        current_.reset();
    }
}

// A spare keeps its old length and content, so only the first read.bytes bytes belong to the new
// frame.
std::vector<std::uint8_t> DecodeAhead::spareBuffer() {
    if (spares_.empty()) return {};
    std::vector<std::uint8_t> spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
}

}  // namespace halvera::playback
