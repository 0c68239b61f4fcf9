/*
 * Copies header data and segment entries out of an open handle, and hands range and table-start
 * questions to the reader's helpers. The record functions share the handle's one video and one
 * audio table with the reader, so they hold its mutex from the load to the end of the copy. The
 * next-frame setters take the same mutex and change only a frame number.
 */
#include "container/custommp4_inspect.h"

#include <algorithm>

#include "container/custommp4_handle.h"

namespace custommp4 {

HeaderObjects headerObjects(const CustomMp4File* file) {
    return {file->fileProperties, file->videoStream, file->audioStream, file->sect};
}

std::vector<SegmentView> segmentViews(const CustomMp4File* file) { return file->segments; }

ChainBreakView chainBreak(const CustomMp4File* file) {
    return {file->chainBreakReason, file->chainBreakPosition};
}

std::int64_t fileSizeOf(const CustomMp4File* file) { return file->fileSize; }

bool rangeFitsInFile(const CustomMp4File* file, std::int64_t start, std::uint64_t bytes) {
    return fitsInFile(*file, start, bytes);
}

std::int64_t videoTableStartOf(const SegmentView& segment) { return videoTableStart(segment); }
std::int64_t audioTableStartOf(const SegmentView& segment) { return audioTableStart(segment); }

bool videoRecordsOf(CustomMp4File* file, std::uint32_t segment, std::vector<VideoIndexRecord>& records) {
    records.clear();
    std::lock_guard lock(file->mutex);
    if (segment >= file->segments.size()) return false;
    const auto k = static_cast<std::int32_t>(segment);
    // A table already holding this segment is used as it is. A failed load leaves the table marked
    // as holding no segment, so a later call reads it again.
    if (file->loadedVideoSegment != k && !readVideoIndexTable(*file, k)) return false;
    const auto count = file->segments[segment].videoCount;
    // Tables grow but do not shrink. After a segment of 300 records, one of 120 leaves 180 old
    // records behind it, so the copy stops at the count.
    records.assign(file->videoTable.begin(), file->videoTable.begin() + count);
    return true;
}

bool audioRecordsOf(CustomMp4File* file, std::uint32_t segment, std::vector<AudioIndexRecord>& records) {
    records.clear();
    std::lock_guard lock(file->mutex);
    if (segment >= file->segments.size()) return false;
    const auto k = static_cast<std::int32_t>(segment);
    if (file->loadedAudioSegment != k && !readAudioIndexTable(*file, k)) return false;
    const auto count = file->segments[segment].audioCount;
    records.assign(file->audioTable.begin(), file->audioTable.begin() + count);
    return true;
}

std::uint32_t videoFrameBufferSize(CustomMp4File* file) {
    CustomMp4VideoFrameLengths lengths{};
    if (custommp4_get_video_frame_lengths(file, &lengths) != 1) return CUSTOMMP4_MAX_FRAME_LENGTH;
    return std::max<std::uint32_t>(lengths.longest_within_bound, 1);
}

void setNextVideoFrame(CustomMp4File* file, std::uint32_t frame) {
    std::lock_guard lock(file->mutex);
    file->nextVideoFrame = frame;
}

void setNextAudioFrame(CustomMp4File* file, std::uint32_t frame) {
    std::lock_guard lock(file->mutex);
    file->nextAudioFrame = frame;
}

}  // namespace custommp4
