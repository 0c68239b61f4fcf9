// The inside of a CustomMp4File handle and the steps that the open, the
// frame reads and the seek share. Private to the container library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_format.h"

namespace custommp4 {

struct SectEntry {
    std::int64_t position = 0;  // absolute file position of the segment header
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    std::uint32_t videoCount = 0;
    std::uint32_t audioCount = 0;
    std::uint32_t videoCapacity = 0;
    std::uint32_t audioCapacity = 0;
    std::uint32_t segmentSize = 0;
};

inline constexpr std::int32_t kNoSegment = -1;

// Frames of a stream in the segments before `segment`, from the running
// frame counts per segment.
inline std::uint32_t framesBefore(const std::vector<std::uint32_t>& ends, std::int32_t segment) {
    return segment == 0 ? 0 : ends[static_cast<std::size_t>(segment - 1)];
}

struct KeyFrameEntry {
    std::uint32_t frame = 0;      // video frame number over the recording
    std::uint32_t timeStamp = 0;
};

// What the whole video index says, read once: the frame lengths and every
// key frame in chain order. `readable` is false when a table could not be
// read; the rest is then empty.
struct VideoIndexSummary {
    bool readable = false;
    CustomMp4VideoFrameLengths lengths{};
    std::vector<KeyFrameEntry> keyFrames;
};

// The latest audio time stamp of one segment, read once; nothing when the
// segment's audio table cannot be read (or it holds no audio).
struct AudioSegmentSummary {
    bool readable = false;
    std::uint32_t latestStamp = 0;
};

// Why the segment chain ended before the SectObject's count; the value is
// the number its diagnostic line carries.
enum class ChainBreak { None = 0, Unreadable = 1, WrongIdentifier = 2, SizeTooSmall = 3, TotalsOverflow = 4 };

}  // namespace custommp4

struct CustomMp4File {
    std::FILE* stream = nullptr;
    // Where the stream stands for writing, as far as this handle knows; -1 when unknown.
    std::int64_t streamOffset = -1;
    // Written bytes that may still sit in the stream's buffer, unseen by reads.
    bool unflushedWrites = false;
    // Size of the file when it was opened, bounding what the index tables may claim.
    std::int64_t fileSize = 0;

    std::uint8_t mode = 0;
    std::int32_t base = 0;
    std::int64_t position = 0;  // where the next low-level read or write starts

    custommp4::FileProperties fileProperties;
    custommp4::VideoStreamProperties videoStream;
    custommp4::AudioStreamProperties audioStream;
    custommp4::SectProperties sect;

    std::vector<custommp4::SectEntry> segments;
    // Frames of each stream up to and including segment s, for locating frame n.
    std::vector<std::uint32_t> videoEnds;
    std::vector<std::uint32_t> audioEnds;

    // Index tables: the records of one segment per stream, payload positions absolute.
    // They grow to a segment's count and never shrink.
    std::vector<custommp4::VideoIndexRecord> videoTable;
    std::vector<custommp4::AudioIndexRecord> audioTable;
    std::vector<std::uint8_t> tableBytes;  // raw records as read, reused

    std::uint32_t videoTotal = 0;
    std::uint32_t audioTotal = 0;
    std::int32_t loadedVideoSegment = 0;
    std::int32_t loadedAudioSegment = 0;
    std::int32_t currentSegment = 0;
    std::uint32_t keyFrameIndex = 0;
    std::uint32_t audioIndex = 0;
    std::uint32_t nextVideoFrame = 0;
    std::uint32_t nextAudioFrame = 0;

    // Where the segment chain ended before the count of the SectObject was
    // reached: the position of the segment that was refused and why; None
    // while the chain is whole.
    std::int64_t chainBreakPosition = 0;
    custommp4::ChainBreak chainBreakReason = custommp4::ChainBreak::None;

    // Learnt from the whole index when first asked for (frame lengths, the
    // key-frame seek), read apart from the loaded tables.
    std::optional<custommp4::VideoIndexSummary> videoSummary;
    std::optional<std::vector<custommp4::AudioSegmentSummary>> audioSummary;

    std::mutex mutex;
};

namespace custommp4 {

// Prints one diagnostic line on standard output, printf style.
void diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// custommp4_write_data's transfer; true when the whole item was handed to
// the stream.
bool writeData(CustomMp4File& file, const void* data, std::uint32_t length);

// Whether `bytes` bytes from `start` lie inside the file. Counts taken from a
// recording are checked with this before anything is allocated for them.
bool fitsInFile(const CustomMp4File& file, std::int64_t start, std::uint64_t bytes);

// Where a segment's video index table begins; the audio table follows the
// video table's full capacity.
std::int64_t videoTableStart(const SectEntry& segment);
std::int64_t audioTableStart(const SectEntry& segment);

// The summaries of the whole index, read on first use with the handle's
// mutex held; they leave the loaded tables and the next frames alone.
const VideoIndexSummary& videoIndexSummary(CustomMp4File& file);
const std::vector<AudioSegmentSummary>& audioSegmentSummaries(CustomMp4File& file);
// The index within segment `segment` of its first audio frame stamped at or
// after `timeStamp` (its audio count when none); nothing when its audio
// table cannot be read. Leaves the loaded tables alone.
std::optional<std::uint32_t> firstAudioAtOrAfter(CustomMp4File& file, std::int32_t segment,
                                                 std::uint32_t timeStamp);

// The four header objects and the segment chain, read from the handle's
// position; false when a header object is wrong or not even segment 0 can
// be read (each failure has printed its line). Leaves the index tables alone.
bool readHeaderAndChain(CustomMp4File& file);

// Segment and index-table steps of the reader.
bool readSegmentObject(CustomMp4File& file, std::uint32_t index);
bool readIndexTables(CustomMp4File& file, std::int32_t segment);
bool readVideoIndexTable(CustomMp4File& file, std::int32_t segment);
bool readAudioIndexTable(CustomMp4File& file, std::int32_t segment);

}  // namespace custommp4
