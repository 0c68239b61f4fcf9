// What the whole index of a recording says, read once per handle: the
// lengths of the video frames, the key frames, and the latest audio stamp of
// each segment. The records are read straight from the file in pieces into a
// scratch buffer, so the tables the frame reads have loaded, and the frames
// they give next, stay as they were.
#include <algorithm>

#include "container/custommp4_handle.h"

namespace custommp4 {
namespace {

// Records read at a time: a segment's table may claim millions of records,
// and what a damaged count can make this allocate stays small.
constexpr std::uint32_t kRecordsPerRead = 4096;

// Hands the bytes of each of `count` records of `recordSize` bytes at
// `start` to `visit(index, bytes)`. False when the table does not lie
// inside the file or cannot be read.
template <typename Visit>
bool scanRecords(CustomMp4File& file, std::int64_t start, std::uint32_t count, std::uint32_t recordSize,
                 Visit visit) {
    if (count == 0) return true;
    if (!fitsInFile(file, start, std::uint64_t{count} * recordSize)) return false;
    std::vector<std::uint8_t> scratch(std::size_t{std::min(count, kRecordsPerRead)} * recordSize);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t records = std::min(count - done, kRecordsPerRead);
        file.position = start + std::int64_t{done} * recordSize;
        if (custommp4_read_data(&file, scratch.data(), records * recordSize) != 1) return false;
        for (std::uint32_t r = 0; r < records; ++r)
            visit(done + r, scratch.data() + std::size_t{r} * recordSize);
        done += records;
    }
    return true;
}

VideoIndexSummary summarizeVideoIndex(CustomMp4File& file) {
    VideoIndexSummary summary;
    CustomMp4VideoFrameLengths& lengths = summary.lengths;
    for (std::size_t k = 0; k < file.segments.size(); ++k) {
        const SectEntry& segment = file.segments[k];
        const std::uint32_t before = framesBefore(file.videoEnds, static_cast<std::int32_t>(k));
        const bool read = scanRecords(file, videoTableStart(segment), segment.videoCount, kVideoRecordSize,
                                      [&](std::uint32_t r, const std::uint8_t* bytes) {
            const VideoIndexRecord record = parseVideoRecord(bytes);
            lengths.longest = std::max(lengths.longest, record.payloadLength);
            if (record.payloadLength > CUSTOMMP4_MAX_FRAME_LENGTH) ++lengths.over_bound;
            else lengths.longest_within_bound = std::max(lengths.longest_within_bound, record.payloadLength);
            if (record.frameType == kKeyFrameType) summary.keyFrames.push_back({before + r, record.timeStamp});
        });
        if (!read) return {};
    }
    summary.readable = true;
    return summary;
}

std::vector<AudioSegmentSummary> summarizeAudioIndex(CustomMp4File& file) {
    std::vector<AudioSegmentSummary> summaries(file.segments.size());
    for (std::size_t k = 0; k < file.segments.size(); ++k) {
        const SectEntry& segment = file.segments[k];
        AudioSegmentSummary& summary = summaries[k];
        if (segment.audioCount == 0) continue;
        summary.readable = scanRecords(file, audioTableStart(segment), segment.audioCount, kAudioRecordSize,
                                       [&](std::uint32_t, const std::uint8_t* bytes) {
            summary.latestStamp = std::max(summary.latestStamp, parseAudioRecord(bytes).timeStamp);
        });
    }
    return summaries;
}

}  // namespace

const VideoIndexSummary& videoIndexSummary(CustomMp4File& file) {
    if (!file.videoSummary) file.videoSummary = summarizeVideoIndex(file);
    return *file.videoSummary;
}

const std::vector<AudioSegmentSummary>& audioSegmentSummaries(CustomMp4File& file) {
    if (!file.audioSummary) file.audioSummary = summarizeAudioIndex(file);
    return *file.audioSummary;
}

std::optional<std::uint32_t> firstAudioAtOrAfter(CustomMp4File& file, std::int32_t segment,
                                                 std::uint32_t timeStamp) {
    const SectEntry& entry = file.segments[static_cast<std::size_t>(segment)];
    std::optional<std::uint32_t> first;
    const bool read = scanRecords(file, audioTableStart(entry), entry.audioCount, kAudioRecordSize,
                                  [&](std::uint32_t r, const std::uint8_t* bytes) {
        if (!first && parseAudioRecord(bytes).timeStamp >= timeStamp) first = r;
    });
    if (!read) return std::nullopt;
    return first.value_or(entry.audioCount);
}

}  // namespace custommp4

extern "C" int custommp4_get_video_frame_lengths(CustomMp4File* file, CustomMp4VideoFrameLengths* out) {
    if (out != nullptr) *out = CustomMp4VideoFrameLengths{};
    if (file == nullptr) return 0;
    std::lock_guard lock(file->mutex);
    const custommp4::VideoIndexSummary& summary = custommp4::videoIndexSummary(*file);
    if (!summary.readable) return 0;
    if (out != nullptr) *out = summary.lengths;
    return 1;
}
