/*
 * Reads several recordings as one stream, with at most one of them open. Frames pass through
 * readFrame, which skips what lies before the entry point of a link, leaves the link at its
 * toStamp and gives the rest to onRunTimeLine for a run stamp. A seek goes the other way, from a
 * run stamp to a link and a stamp inside it. An empty reader_ makes the next read continue with
 * the link after link_, and the search for a link relies on links_ being ordered by runFromMs.
 */
#include "playback/chain_source.h"

#include <algorithm>
#include <cstdint>

#include "container/custommp4_format.h"
#include "platform/logging/log_categories.h"

namespace halvera::playback {

std::unique_ptr<ChainSource> ChainSource::open(std::vector<ChainLink> links) {
    if (links.empty()) return nullptr;
    std::unique_ptr<RecordingSource> first = RecordingSource::open(links.front().path);
    if (first == nullptr) return nullptr;
    return std::unique_ptr<ChainSource>(new ChainSource(std::move(links), std::move(first)));
}

ChainSource::ChainSource(std::vector<ChainLink> links, std::unique_ptr<RecordingSource> first)
    : links_(std::move(links)), reader_(std::move(first)) {
    const SourceFacts& firstFacts = reader_->facts();
    facts_.origin = kChainOrigin;
    // The cap is 1,728,000,000 ms, so kChainOrigin plus the duration is at most 2,801,741,824 and
    // fits in 32 bits.
    facts_.durationMs = std::min(links_.back().runToMs(), kLongestChainMs);
    facts_.width = firstFacts.width;
    facts_.height = firstFacts.height;
    facts_.hasVideo = firstFacts.hasVideo;
    facts_.hasSound = std::any_of(links_.begin(), links_.end(), [](const ChainLink& link) { return link.hasSound; });
    seekToEntry();
}

void ChainSource::seekToEntry() {
    entering_ = true;
    passedOverOnEntry_ = false;
    // Entered where an earlier recording ended: read from the key frame
    // at or before that place rather than through the part already played.
    const std::uint32_t entry = links_[link_].fromStamp;
    if (entry > reader_->facts().origin) (void)reader_->seekToKeyFrameAtOrBefore(entry);
}

bool ChainSource::enter(std::size_t link, Stream stream) {
    link_ = link;
    // Let go before the next recording is opened, so that two are never held at once.
    reader_.reset();
    const ChainLink& entered = links_[link];
    if (stream == Stream::Sound && !entered.hasSound) return false;
    reader_ = RecordingSource::open(entered.path);
    if (reader_ == nullptr) {
        qCDebug(logging::playback, "%s of the chain cannot be opened: passed over", entered.path.c_str());
        return false;
    }
    seekToEntry();
    qCDebug(logging::playback, "the chain goes on with %s", entered.path.c_str());
    return true;
}

bool ChainSource::moveOn(Stream stream) {
    for (std::size_t next = link_ + 1; next < links_.size(); ++next) {
        if (links_[next].runFromMs >= kLongestChainMs) break;
        if (enter(next, stream)) return true;
    }
    // With link_ past the end, further reads find nothing until a seek chooses a link again.
    reader_.reset();
    link_ = links_.size();
    return false;
}

template <typename Read>
FrameRead ChainSource::readFrame(Stream stream, Read read) {
    while (reader_ != nullptr || moveOn(stream)) {
        const ChainLink& link = links_[link_];
        const FrameRead frame = read(*reader_);
        // toStamp is exclusive. If moveOn finds no further link, reader_ is empty and the loop
        // condition ends the read.
        if (frame.outcome == Outcome::End || frame.timeStamp >= link.toStamp) {
            moveOn(stream);
            continue;
        }
        if (entering_) {
            const bool beforeLink = frame.timeStamp < link.fromStamp;
            // Once a frame was skipped, later pictures may build on ones never decoded. With key
            // frames at 4000 and 6000 and fromStamp 5000, video starts at 6000, while sound starts
            // with its first frame from 5000 on.
            const bool waitsForKeyFrame = stream == Stream::Video && passedOverOnEntry_ &&
                                          frame.frameType != custommp4::kKeyFrameType;
            if (frame.outcome != Outcome::Done || beforeLink || waitsForKeyFrame) {
                passedOverOnEntry_ = passedOverOnEntry_ || beforeLink;
                continue;
            }
            entering_ = false;
        }
        return onRunTimeLine(frame);
    }
    return {};
}

FrameRead ChainSource::readVideoFrame(std::vector<std::uint8_t>& buffer) {
    return readFrame(Stream::Video, [&buffer](RecordingSource& reader) { return reader.readVideoFrame(buffer); });
}

FrameRead ChainSource::readAudioFrame(std::span<std::uint8_t> buffer) {
    return readFrame(Stream::Sound, [buffer](RecordingSource& reader) { return reader.readAudioFrame(buffer); });
}

FrameRead ChainSource::onRunTimeLine(FrameRead read) const {
    const ChainLink& link = links_[link_];
    // With runFromMs 60000 and fromStamp 5000, a frame stamped 5040 becomes kChainOrigin + 60040.
    // The sum is signed and 64 bits wide because a frame before fromStamp takes it below the
    // link's start.
    const std::int64_t runStamp =
        std::int64_t{kChainOrigin} + link.runFromMs + std::int64_t{read.timeStamp} - link.fromStamp;
    read.timeStamp = static_cast<std::uint32_t>(std::clamp<std::int64_t>(runStamp, 0, UINT32_MAX));
    return read;
}

Outcome ChainSource::seekToKeyFrameAtOrBefore(std::uint32_t stamp) {
    const std::int64_t runMs = std::max<std::int64_t>(std::int64_t{stamp} - kChainOrigin, 0);
    // The last link starting at or before the place; the first before them all.
    std::size_t link = 0;
    while (link + 1 < links_.size() && links_[link + 1].runFromMs <= runMs) ++link;
    const ChainLink& target = links_[link];
    if (reader_ == nullptr || link_ != link) {
        link_ = link;
        reader_ = RecordingSource::open(target.path);
        // link_ already names the target, so the next read tries the links after it.
        if (reader_ == nullptr) return Outcome::Failed;
    }
    // Unlike on entry, frames from the key frame up to the place sought are handed out, even those
    // before fromStamp.
    entering_ = false;
    passedOverOnEntry_ = false;
    // Undoes onRunTimeLine: run time 60040 in a link with runFromMs 60000 and fromStamp 5000 gives
    // 5040. A place in a gap after the link is held to toStamp.
    const std::int64_t inLink = std::clamp<std::int64_t>(runMs - target.runFromMs, 0, target.toStamp - target.fromStamp);
    return reader_->seekToKeyFrameAtOrBefore(static_cast<std::uint32_t>(target.fromStamp + inLink));
}

std::uint32_t ChainSource::framesOverBound() { return reader_ != nullptr ? reader_->framesOverBound() : 0; }

}  // namespace halvera::playback
