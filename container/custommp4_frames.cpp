// Frame reads in stored order, the seek to a time stamp, and the queries.
#include <algorithm>

#include "container/custommp4_handle.h"

namespace custommp4 {
namespace {

// Deltas for a frame with no next one to measure against, in milliseconds: 40 is one frame at 25
// per second, and 30 is 240 samples at 8000 Hz, as in the default stream properties.
constexpr std::uint32_t kLastVideoDelta = 40;
constexpr std::uint32_t kLastAudioDelta = 30;

struct FrameLocation {
    std::int32_t segment;
    std::uint32_t index;
};

// Segment and index of frame n of a stream, given the running frame counts
// per segment; n must be below the stream's total.
FrameLocation locate(const std::vector<std::uint32_t>& ends, std::uint32_t n) {
    // Finds the first running count above n. With ends {100, 100, 250} and n = 100 that is 250, so
    // segment 2, index 0: the empty segment 1 is skipped. A search for "not below n" would wrongly
    // give segment 0.
    const auto segment = std::upper_bound(ends.begin(), ends.end(), n) - ends.begin();
    const std::uint32_t before = segment == 0 ? 0 : ends[static_cast<std::size_t>(segment - 1)];
    return {static_cast<std::int32_t>(segment), n - before};
}

// The side of a stream that the shared frame-read steps need.
struct StreamSide {
    std::uint32_t total;
    // A reference into the handle, as `loaded` is, so a StreamSide passed by value still moves the
    // real stream. It must not outlive the handle.
    std::uint32_t& next;
    const std::vector<std::uint32_t>& ends;
    std::int32_t& loaded;
    bool (*loadTable)(CustomMp4File&, std::int32_t);
    std::uint32_t lastDelta;
};

StreamSide videoSide(CustomMp4File& f) {
    return {f.videoTotal, f.nextVideoFrame, f.videoEnds, f.loadedVideoSegment, readVideoIndexTable,
            kLastVideoDelta};
}

StreamSide audioSide(CustomMp4File& f) {
    return {f.audioTotal, f.nextAudioFrame, f.audioEnds, f.loadedAudioSegment, readAudioIndexTable,
            kLastAudioDelta};
}

// Makes frame n's segment the loaded one. When its table cannot be loaded,
// the rest of that segment is passed over so that reading goes on after it.
bool loadSegmentOf(CustomMp4File& file, StreamSide side, FrameLocation at) {
    // Frames that follow each other in one segment stop at the first test, so the table is read
    // only when the segment changes.
    if (side.loaded == at.segment || side.loadTable(file, at.segment)) return true;
    // With ends {100, 250} and a bad table in segment 0, a read at frame 30 sets the next frame to
    // 100. That call gives 0 and the following one starts in segment 1.
    side.next = side.ends[static_cast<std::size_t>(at.segment)];
    return false;
}

// Time to the next frame: within the segment from the next record, else
// from the first record of the segment holding frame n + 1, which stays
// loaded. `timeStampAt(i)` reads record i of the loaded table.
template <typename TimeStampAt>
std::uint32_t deltaAfter(CustomMp4File& file, StreamSide side, std::uint32_t n, FrameLocation at,
                         std::uint32_t timeStamp, TimeStampAt timeStampAt) {
    const std::uint32_t segmentCount = side.ends[static_cast<std::size_t>(at.segment)] -
                                       framesBefore(side.ends, at.segment);
    if (at.index + 1 < segmentCount) return timeStampAt(at.index + 1) - timeStamp;
    if (n + 1 >= side.total) return side.lastDelta;
    const FrameLocation following = locate(side.ends, n + 1);
    // This replaces the loaded table, so the caller must have copied its own record out
    // beforehand.
    if (!side.loadTable(file, following.segment)) return side.lastDelta;
    // Record 0 exists here, because locate never picks a segment without frames.
    return timeStampAt(0) - timeStamp;
}

bool readPayload(CustomMp4File& file, std::int64_t position, std::uint8_t* buffer,
                 std::uint32_t length, std::uint32_t capacity) {
    // A frame longer than the caller's buffer, or than any reader accepts,
    // is passed over, never cut.
    if (buffer == nullptr || length > capacity || length > CUSTOMMP4_MAX_FRAME_LENGTH) return false;
    // custommp4_read_data starts at the handle's position, so it has to be set before each
    // payload.
    file.position = position;
    return custommp4_read_data(&file, buffer, length) == 1;
}

}  // namespace
}  // namespace custommp4

using namespace custommp4;

// A frame whose payload cannot be read is still used up: its stamp, type and delta are filled in
// and the stream moves on, but the result is 0. When its index table cannot be loaded, the outputs
// are left untouched.
extern "C" uint32_t custommp4_read_video_frame(CustomMp4File* file, uint8_t* buffer, uint32_t capacity,
                                               uint32_t* timeStamp, uint32_t* delta, uint8_t* frameType) {
    if (file == nullptr) return 0;
    // Held for the whole call, as the tables and positions are shared. The mutex is not recursive,
    // so nothing called below may lock it again.
    std::lock_guard lock(file->mutex);
    const StreamSide side = videoSide(*file);
    const std::uint32_t n = file->nextVideoFrame;
    if (n >= file->videoTotal) return 0;
    const FrameLocation at = locate(file->videoEnds, n);
    if (!loadSegmentOf(*file, side, at)) return 0;

    // A copy, not a reference: deltaAfter may load the next segment into the same vector, which
    // overwrites or moves the records.
    const VideoIndexRecord record = file->videoTable[at.index];
    const bool read = readPayload(*file, record.payloadPosition, buffer, record.payloadLength, capacity);
    if (timeStamp != nullptr) *timeStamp = record.timeStamp;
    if (frameType != nullptr) *frameType = record.frameType;
    // The lambda looks the table up at each call, so it sees the next segment's records once they
    // are loaded. This runs even when the caller wants no delta.
    const std::uint32_t frameDelta = deltaAfter(*file, side, n, at, record.timeStamp, [&](std::uint32_t i) {
        return file->videoTable[i].timeStamp;
    });
    if (delta != nullptr) *delta = frameDelta;
    file->nextVideoFrame = n + 1;
    return read ? record.payloadLength : 0;
}

extern "C" uint32_t custommp4_read_audio_frame(CustomMp4File* file, uint8_t* buffer, uint32_t capacity,
                                               uint32_t* timeStamp, uint32_t* delta) {
    if (file == nullptr) return 0;
    std::lock_guard lock(file->mutex);
    const StreamSide side = audioSide(*file);
    const std::uint32_t n = file->nextAudioFrame;
    if (n >= file->audioTotal) return 0;
    const FrameLocation at = locate(file->audioEnds, n);
    if (!loadSegmentOf(*file, side, at)) return 0;

    const AudioIndexRecord record = file->audioTable[at.index];
    // The same length for every frame, taken from the stream header; a buffer smaller than this
    // makes each audio read give 0.
    const std::uint32_t length = file->audioStream.frameSize;
    const bool read = readPayload(*file, record.payloadPosition, buffer, length, capacity);
    if (timeStamp != nullptr) *timeStamp = record.timeStamp;
    const std::uint32_t frameDelta = deltaAfter(*file, side, n, at, record.timeStamp, [&](std::uint32_t i) {
        return file->audioTable[i].timeStamp;
    });
    if (delta != nullptr) *delta = frameDelta;
    file->nextAudioFrame = n + 1;
    return read ? length : 0;
}

extern "C" int custommp4_video_frame_left(CustomMp4File* file) {
    if (file == nullptr) return 0;
    std::lock_guard lock(file->mutex);
    return file->nextVideoFrame < file->videoTotal ? 1 : 0;
}

extern "C" int custommp4_audio_frame_left(CustomMp4File* file) {
    if (file == nullptr) return 0;
    std::lock_guard lock(file->mutex);
    return file->nextAudioFrame < file->audioTotal ? 1 : 0;
}

// Goes through the segments in order and takes the first suitable key frame. The next frames are
// changed only on success, so a result of 0 or -1 leaves both streams where they were.
extern "C" int custommp4_seek_to_time_stamp(CustomMp4File* file, uint32_t target) {
    if (file == nullptr) return 0;
    // A unique_lock, so that it can be released before diagnose: an installed message handler may
    // call the library on this same handle, which would otherwise deadlock.
    std::unique_lock lock(file->mutex);
    for (std::size_t k = 0; k < file->segments.size(); ++k) {
        const SectEntry& segment = file->segments[k];
        // A segment that ends before the target is passed over without reading its tables.
        if (segment.endTime < target) continue;
        const auto index = static_cast<std::int32_t>(k);
        if (!readIndexTables(*file, index)) {
            lock.unlock();
            diagnose("custommp4_seek_to_time_stamp:ReadmdatIndexTable error\n");
            return -1;
        }
        const auto videoBegin = file->videoTable.begin();
        // The end comes from the segment's count, not the vector's size: tables never shrink, so
        // old records of a longer segment may lie behind it.
        const auto videoEnd = videoBegin + segment.videoCount;
        // For a target of 10000 the first key frame stamped 8400 or later is taken. With key
        // frames at 8000 and 12000 that is 12000, so the landing point can lie after the target.
        const auto key = std::find_if(videoBegin, videoEnd, [target](const VideoIndexRecord& r) {
            return r.frameType == kKeyFrameType &&
                   static_cast<std::uint32_t>(r.timeStamp + CUSTOMMP4_KEY_FRAME_LEAD_MS) >= target;
        });
        if (key == videoEnd) continue;

        const std::uint32_t keyTime = key->timeStamp;
        const auto audioBegin = file->audioTable.begin();
        const auto audioEnd = audioBegin + segment.audioCount;
        // Strictly later than the key frame: for a key frame at 9000 and audio at 8970, 9000 and
        // 9030, audio goes on at 9030. When none is later, the index equals the audio count, which
        // leads to the next segment's audio.
        const auto audio = std::find_if(audioBegin, audioEnd,
                                        [keyTime](const AudioIndexRecord& r) { return r.timeStamp > keyTime; });
        file->keyFrameIndex = static_cast<std::uint32_t>(key - videoBegin);
        file->audioIndex = static_cast<std::uint32_t>(audio - audioBegin);
        // Turns the index within the segment into a frame number over the recording: with ends
        // {100, 250}, index 20 of segment 1 is frame 120.
        file->nextVideoFrame = framesBefore(file->videoEnds, index) + file->keyFrameIndex;
        file->nextAudioFrame = framesBefore(file->audioEnds, index) + file->audioIndex;
        return 1;
    }
    return 0;
}

extern "C" int custommp4_has_audio(CustomMp4File* file) {
    return file != nullptr && file->audioTotal != 0 ? 1 : 0;
}

extern "C" uint32_t custommp4_get_duration(CustomMp4File* file) {
    if (file == nullptr || file->segments.empty()) return 0;
    // Gaps between segments count too: segments from 1000 to 61000 and from 65000 to 125000 give
    // 124000.
    return file->segments.back().endTime - file->segments.front().startTime;
}

extern "C" uint32_t custommp4_get_start_time(CustomMp4File* file) {
    if (file == nullptr || file->segments.empty()) return 0;
    return file->segments.front().startTime;
}

extern "C" uint32_t custommp4_get_video_frame_count(CustomMp4File* file) {
    // Includes frames that a read may pass over, so fewer than this may be delivered.
    return file != nullptr ? file->videoTotal : 0;
}

extern "C" uint16_t custommp4_get_width(CustomMp4File* file) {
    // The size stated in the stream header, not one taken from the video data; 0 for a null
    // handle.
    return file != nullptr ? file->videoStream.width : 0;
}

extern "C" uint16_t custommp4_get_height(CustomMp4File* file) {
    return file != nullptr ? file->videoStream.height : 0;
}
