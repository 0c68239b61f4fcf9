// The segment chain and the per-segment index tables.
#include <algorithm>

#include "container/custommp4_handle.h"

namespace custommp4 {

// The start is checked first so that the subtraction cannot go negative and turn into a huge
// unsigned number. Comparing with the remainder also avoids overflow in start + bytes. In a file
// of 1000 bytes, 100 bytes from 900 fit and 101 do not; 0 bytes from 1000 fit.
bool fitsInFile(const CustomMp4File& file, std::int64_t start, std::uint64_t bytes) {
    return start >= 0 && start <= file.fileSize &&
           bytes <= static_cast<std::uint64_t>(file.fileSize - start);
}

std::int64_t videoTableStart(const SectEntry& segment) {
    return segment.position + kSegmentHeaderSize;
}

std::int64_t audioTableStart(const SectEntry& segment) {
    // The video table takes up its capacity, not its count. With a capacity of 100 and 40 records
    // in use, the audio table still begins after the space of 100 records.
    return videoTableStart(segment) + std::int64_t{segment.videoCapacity} * kVideoRecordSize;
}

namespace {

// Reads `count` records of `recordSize` bytes at `start` into the raw buffer.
bool readRecords(CustomMp4File& file, std::int64_t start, std::uint32_t count,
                 std::uint32_t recordSize) {
    const std::uint64_t bytes = std::uint64_t{count} * recordSize;
    // The second test is needed because custommp4_read_data takes a 32-bit length, which a larger
    // product would not survive.
    if (!fitsInFile(file, start, bytes) || bytes > UINT32_MAX) return false;
    // Video and audio loads share this buffer, so a caller must parse its records before the next
    // load.
    if (file.tableBytes.size() < bytes) file.tableBytes.resize(bytes);
    file.position = start;
    // A read of no bytes returns 0, so a count of 0 would look like a failure here. The callers
    // skip the load for an empty table.
    return custommp4_read_data(&file, file.tableBytes.data(), static_cast<std::uint32_t>(bytes)) == 1;
}

// Grows a table to `count` records. A count whose records cannot lie inside
// the file is not allocated for: the read that follows fails instead.
template <typename Record>
bool growTable(const CustomMp4File& file, std::vector<Record>& table, std::int64_t start,
               std::uint32_t count, std::uint32_t recordSize) {
    if (table.size() >= count) return true;
    // True here does not mean that the table has grown. readRecords makes the same range check and
    // fails before a record is stored.
    if (!fitsInFile(file, start, std::uint64_t{count} * recordSize)) return true;
    try {
        table.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool growVideoTable(CustomMp4File& file, const SectEntry& segment) {
    return growTable(file, file.videoTable, videoTableStart(segment), segment.videoCount,
                     kVideoRecordSize);
}

bool growAudioTable(CustomMp4File& file, const SectEntry& segment) {
    return growTable(file, file.audioTable, audioTableStart(segment), segment.audioCount,
                     kAudioRecordSize);
}

bool loadVideoRecords(CustomMp4File& file, const SectEntry& segment) {
    if (!readRecords(file, videoTableStart(segment), segment.videoCount, kVideoRecordSize))
        return false;
    for (std::uint32_t r = 0; r < segment.videoCount; ++r) {
        VideoIndexRecord record = parseVideoRecord(file.tableBytes.data() + std::size_t{r} * kVideoRecordSize);
        // The file stores positions relative to the base. With a base of 512, a stored 4096
        // becomes 4608. The base is added to a freshly parsed record, so loading a segment again
        // does not add it twice.
        record.payloadPosition += file.base;
        // Needs growVideoTable to have run first, since the assignment does not extend the table.
        file.videoTable[r] = record;
    }
    return true;
}

bool loadAudioRecords(CustomMp4File& file, const SectEntry& segment) {
    if (!readRecords(file, audioTableStart(segment), segment.audioCount, kAudioRecordSize))
        return false;
    for (std::uint32_t r = 0; r < segment.audioCount; ++r) {
        AudioIndexRecord record = parseAudioRecord(file.tableBytes.data() + std::size_t{r} * kAudioRecordSize);
        record.payloadPosition += file.base;
        file.audioTable[r] = record;
    }
    return true;
}

}  // namespace

bool readSegmentObject(CustomMp4File& file, std::uint32_t index) {
    // Kept because the read below moves file.position, while both the segment entry and a chain
    // break need the place where the header begins.
    const std::int64_t position = file.position;
    std::uint8_t bytes[kSegmentHeaderSize];
    // Ends the chain at this segment. Overflowing totals is the reader's own
    // limit, not damage of the file, and prints nothing.
    const auto fail = [&](ChainBreak reason) {
        file.chainBreakPosition = position;
        file.chainBreakReason = reason;
        if (reason != ChainBreak::TotalsOverflow)
            diagnose("ReadmdatSegmentObject%u (offset:%lld) failed %d\n", index + 1,
                     static_cast<long long>(position), static_cast<int>(reason));
        return false;
    };
    if (custommp4_read_data(&file, bytes, sizeof bytes) != 1) return fail(ChainBreak::Unreadable);
    const SegmentHeader header = parseSegmentHeader(bytes);
    if (header.identifier != kMdatSegmentGuid) return fail(ChainBreak::WrongIdentifier);
    // A smaller size would place the next header inside this one; a size of 0 would read the same
    // header over and over.
    if (header.segmentSize < kSegmentHeaderSize) return fail(ChainBreak::SizeTooSmall);
    // Totals are 32-bit frame numbers; a segment that would overflow them ends the chain.
    if (std::uint64_t{file.videoTotal} + header.videoCount > UINT32_MAX ||
        std::uint64_t{file.audioTotal} + header.audioCount > UINT32_MAX)
        return fail(ChainBreak::TotalsOverflow);

    // Nothing is added before the checks have passed, so a refused segment leaves the totals and
    // the three lists as they were.
    file.segments.push_back({position, header.startTime, header.endTime, header.videoCount,
                             header.audioCount, header.videoCapacity, header.audioCapacity, header.segmentSize});
    // The size is not compared with the file's end here. If it leads beyond the end, the next
    // header read fails and ends the chain.
    file.position = position + header.segmentSize;
    file.videoTotal += header.videoCount;
    file.audioTotal += header.audioCount;
    // Running totals, one per segment: counts of 30, 0 and 20 give ends of 30, 30 and 50, so an
    // empty segment repeats the end before it.
    file.videoEnds.push_back(file.videoTotal);
    file.audioEnds.push_back(file.audioTotal);
    return true;
}

bool readIndexTables(CustomMp4File& file, std::int32_t k) {
    // Cleared first, because a load that fails halfway may already have replaced one table. No old
    // segment number may then vouch for its contents.
    file.loadedVideoSegment = kNoSegment;
    file.loadedAudioSegment = kNoSegment;
    const SectEntry& segment = file.segments[static_cast<std::size_t>(k)];
    if (!growVideoTable(file, segment)) {
        diagnose("read video index table failed:realloc\n");
        return false;
    }
    if (!growAudioTable(file, segment)) {
        diagnose("read audio index table failed:realloc\n");
        return false;
    }
    if (segment.videoCount != 0 && !loadVideoRecords(file, segment)) {
        diagnose("read video index table failed:read\n");
        return false;
    }
    if (segment.audioCount != 0 && !loadAudioRecords(file, segment)) {
        diagnose("read audio index table failed:read\n");
        return false;
    }
    // The marks, the current segment and both indexes change only when both tables are loaded. The
    // single-table loaders below leave currentSegment and the indexes alone.
    file.loadedVideoSegment = k;
    file.loadedAudioSegment = k;
    file.currentSegment = k;
    file.keyFrameIndex = 0;
    file.audioIndex = 0;
    return true;
}

bool readVideoIndexTable(CustomMp4File& file, std::int32_t k) {
    file.loadedVideoSegment = kNoSegment;
    const SectEntry& segment = file.segments[static_cast<std::size_t>(k)];
    if (!growVideoTable(file, segment)) {
        diagnose("read video index table failed 1\n");
        return false;
    }
    if (segment.videoCount != 0 && !loadVideoRecords(file, segment)) {
        diagnose("read video index table failed 2\n");
        return false;
    }
    // An empty segment is marked as loaded too, though nothing was read for it. Records left from
    // an earlier segment may still be in the table, so users must go by the segment's count.
    file.loadedVideoSegment = k;
    return true;
}

bool readAudioIndexTable(CustomMp4File& file, std::int32_t k) {
    // Only the audio mark is touched, so the two tables may hold different segments.
    file.loadedAudioSegment = kNoSegment;
    const SectEntry& segment = file.segments[static_cast<std::size_t>(k)];
    if (!growAudioTable(file, segment)) {
        diagnose("read audio index table failed 1\n");
        return false;
    }
    if (segment.audioCount != 0 && !loadAudioRecords(file, segment)) {
        diagnose("read audio index table failed 2\n");
        return false;
    }
    file.loadedAudioSegment = k;
    return true;
}

}  // namespace custommp4
