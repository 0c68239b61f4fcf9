// The inside of a CustomMp4File handle and the steps that the open, the
// frame reads and the seek share. Private to the container library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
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

// Segment and index-table steps of the reader.
bool readSegmentObject(CustomMp4File& file, std::uint32_t index);
bool readIndexTables(CustomMp4File& file, std::int32_t segment);
bool readVideoIndexTable(CustomMp4File& file, std::int32_t segment);
bool readAudioIndexTable(CustomMp4File& file, std::int32_t segment);

}  // namespace custommp4
