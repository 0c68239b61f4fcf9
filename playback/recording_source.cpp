/*
 * Holds one opened recording and serves its facts, frames and seeks. The constructor copies the
 * facts once from the container, while reads and seeks go through the free functions of the same
 * names, on the one handle held.
 */
#include "playback/recording_source.h"

#include "container/custommp4.h"
#include "container/custommp4_inspect.h"

namespace halvera::playback {

std::unique_ptr<RecordingSource> RecordingSource::open(const std::string& path) {
    custommp4::OwnedFile file = custommp4::openForReading(path);
    // No source is ever built around a null file, so the constructor queries the handle unchecked.
    if (file == nullptr) return nullptr;
    return std::unique_ptr<RecordingSource>(new RecordingSource(std::move(file)));
}

RecordingSource::RecordingSource(custommp4::OwnedFile file) : file_(std::move(file)) {
    CustomMp4File* handle = file_.get();
    facts_.origin = custommp4_get_start_time(handle);
    facts_.durationMs = custommp4_get_duration(handle);
    facts_.width = custommp4_get_width(handle);
    facts_.height = custommp4_get_height(handle);
    facts_.hasVideo = custommp4_get_video_frame_count(handle) != 0;
    facts_.hasSound = custommp4_has_audio(handle) != 0;
}

FrameRead RecordingSource::readVideoFrame(std::vector<std::uint8_t>& buffer) {
    // Asked at the first read and kept; 0 stands for not yet known.
    if (frameBufferSize_ == 0) frameBufferSize_ = custommp4::videoFrameBufferSize(file_.get());
    // Only grows, so a buffer passed again is not resized.
    if (buffer.size() < frameBufferSize_) buffer.resize(frameBufferSize_, 0);
    // Qualified, because the plain name would find this member instead.
    return playback::readVideoFrame(file_.get(), buffer);
}

FrameRead RecordingSource::readAudioFrame(std::span<std::uint8_t> buffer) {
    return playback::readAudioFrame(file_.get(), buffer);
}

Outcome RecordingSource::seekToKeyFrameAtOrBefore(std::uint32_t stamp) {
    return playback::seekToKeyFrameAtOrBefore(file_.get(), stamp);
}

std::uint32_t RecordingSource::framesOverBound() { return playback::framesOverBound(file_.get()); }

}  // namespace halvera::playback
