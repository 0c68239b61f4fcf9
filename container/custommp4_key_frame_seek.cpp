// The seek to the key frame at or before a time stamp: where a picture that
// shows the moment asked for can start being decoded, with the sound from
// that moment on.
#include "container/custommp4_handle.h"

namespace custommp4 {
namespace {

// The key frame the seek lands on: the last in chain order stamped at or
// before `target`, else the first of the recording; nothing without one.
std::optional<KeyFrameEntry> keyFrameFor(const std::vector<KeyFrameEntry>& keyFrames, std::uint32_t target) {
    if (keyFrames.empty()) return std::nullopt;
    std::optional<KeyFrameEntry> chosen;
    for (const KeyFrameEntry& key : keyFrames)
        if (key.timeStamp <= target) chosen = key;
    return chosen.value_or(keyFrames.front());
}

// The first audio frame in chain order stamped at or after `target`, or the
// audio total when none is; nothing when a table it needs cannot be read.
std::optional<std::uint32_t> audioFrameFor(CustomMp4File& file, std::uint32_t target) {
    const std::vector<AudioSegmentSummary>& summaries = audioSegmentSummaries(file);
    for (std::size_t k = 0; k < file.segments.size(); ++k) {
        if (file.segments[k].audioCount == 0) continue;
        if (!summaries[k].readable) return std::nullopt;
        if (summaries[k].latestStamp < target) continue;
        const auto segment = static_cast<std::int32_t>(k);
        const std::optional<std::uint32_t> index = firstAudioAtOrAfter(file, segment, target);
        if (!index) return std::nullopt;
        return framesBefore(file.audioEnds, segment) + *index;
    }
    return file.audioTotal;
}

}  // namespace
}  // namespace custommp4

using namespace custommp4;

extern "C" int custommp4_seek_to_key_frame_at_or_before(CustomMp4File* file, uint32_t target) {
    if (file == nullptr) return 0;
    std::unique_lock lock(file->mutex);
    const VideoIndexSummary& video = videoIndexSummary(*file);
    if (!video.readable) {
        lock.unlock();
        diagnose("custommp4_seek_to_key_frame_at_or_before:ReadVideoIndexTable error\n");
        return -1;
    }
    const std::optional<KeyFrameEntry> key = keyFrameFor(video.keyFrames, target);
    if (!key) return 0;
    const std::optional<std::uint32_t> audio = audioFrameFor(*file, target);
    if (!audio) {
        lock.unlock();
        diagnose("custommp4_seek_to_key_frame_at_or_before:ReadAudioIndexTable error\n");
        return -1;
    }
    file->nextVideoFrame = key->frame;
    file->nextAudioFrame = *audio;
    return 1;
}
