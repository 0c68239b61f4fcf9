// Opening, finishing and destroying a handle: the header objects, the
// segment chain, the first index tables, and the small write side.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <sys/stat.h>

#include "container/custommp4_handle.h"

namespace custommp4 {
namespace {

// Opens a recording for reading, or starts a new one for writing, and takes the handle down again.
// custommp4_open picks the stream mode, then either reads the header objects, the chain and
// segment 0's tables, or writes a fresh header with an empty segment. Each transfer starts at the
// handle's position and advances it, so the objects must be handled in the order they lie in.
// custommp4_close fills in the sizes and counts of a written file before custommp4_destroy frees
// the handle.
std::uint32_t nowSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// Chooses the stream mode for an open mode; false for an unknown mode.
bool streamModeFor(std::uint8_t mode, const char* path, const char*& streamMode, std::int32_t& base) {
    switch (mode) {
        case CUSTOMMP4_MODE_READ:
            streamMode = "rb";
            return true;
        case CUSTOMMP4_MODE_CREATE:
            streamMode = "wb";
            // Mode wb empties the file, so the container has to begin at byte 0 and the caller's
            // base is dropped: 4096 becomes 0.
            base = 0;
            return true;
        case CUSTOMMP4_MODE_UPDATE:
            streamMode = "rb+";
            return true;
        case CUSTOMMP4_MODE_UPDATE_OR_CREATE:
            // Mode rb+ opens only a file that exists and leaves its bytes alone, so this probe
            // tells an update, which keeps the caller's base, from a creation.
            if (std::FILE* probe = std::fopen(path, "rb+")) {
                std::fclose(probe);
                streamMode = "rb+";
            } else {
                streamMode = "wb";
                base = 0;
            }
            return true;
        default:
            return false;
    }
}

// The object is stored before it is checked, so a refusal leaves rejected values in a handle that
// must then be destroyed. The size must match exactly because the next object is read right behind
// this one.
bool readFileProperties(CustomMp4File& file) {
    std::uint8_t bytes[kFilePropertiesSize];
    if (custommp4_read_data(&file, bytes, sizeof bytes) != 1) {
        diagnose("ReadFilePropertiesObject failed 1\n");
        return false;
    }
    file.fileProperties = parseFileProperties(bytes);
    if (file.fileProperties.identifier != kFilePropertiesGuid) {
        diagnose("ReadFilePropertiesObject failed 2\n");
        return false;
    }
    if (file.fileProperties.objectSize != kFilePropertiesSize) {
        diagnose("ReadFilePropertiesObject failed 3\n");
        return false;
    }
    return true;
}

bool readVideoStream(CustomMp4File& file) {
    std::uint8_t bytes[kVideoStreamSize];
    const bool read = custommp4_read_data(&file, bytes, sizeof bytes) == 1;
    if (read) file.videoStream = parseVideoStream(bytes);
    if (!read || file.videoStream.identifier != kVideoStreamGuid ||
        file.videoStream.objectSize != kVideoStreamSize) {
        diagnose("ReadVideoStreamPropertiesObject failed\n");
        return false;
    }
    return true;
}

bool readAudioStreamAndSect(CustomMp4File& file) {
    std::uint8_t audio[kAudioStreamSize];
    std::uint8_t sect[kSectSize];
    bool valid = custommp4_read_data(&file, audio, sizeof audio) == 1;
    if (valid) {
        file.audioStream = parseAudioStream(audio);
        valid = file.audioStream.identifier == kAudioStreamGuid &&
                file.audioStream.objectSize == kAudioStreamSize;
    }
    if (valid) valid = custommp4_read_data(&file, sect, sizeof sect) == 1;
    if (valid) {
        file.sect = parseSect(sect);
        valid = file.sect.identifier == kSectGuid;
    }
    if (!valid) diagnose("ReadAudioStreamPropertiesObject failed\n");
    return valid;
}

// Reads the segment chain; false when not even segment 0 can be read.
bool readSegmentChain(CustomMp4File& file) {
    const std::uint32_t count = file.sect.segmentCount;
    // Every segment takes at least a header's worth of the file, which bounds
    // what a count read from the file may reserve.
    const std::int64_t room = std::max<std::int64_t>(0, file.fileSize - file.position);
    // The extra one covers a division that rounds down to zero. A count of a million in a file
    // with room for ten headers reserves eleven entries.
    const std::uint64_t reservable = std::min<std::uint64_t>(count, room / kSegmentHeaderSize + 1);
    try {
        file.segments.reserve(reservable);
        file.videoEnds.reserve(reservable);
        file.audioEnds.reserve(reservable);
    } catch (const std::bad_alloc&) {
        diagnose("alloc memory for sect table failed\n");
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // A refused segment ends the walk but not the open: if the third of five is refused, the
        // first two stay usable.
        if (!readSegmentObject(file, i)) break;
    }
    return !file.segments.empty();
}

// Sets aside capacity only, the smaller of the frame total and the default; the tables stay empty
// until readIndexTables runs. A failed allocation becomes false here, so that no exception leaves
// the extern C open.
bool allocateFirstTables(CustomMp4File& file) {
    try {
        if (file.videoTotal != 0) file.videoTable.reserve(std::min(file.videoTotal, kDefaultVideoCapacity));
    } catch (const std::bad_alloc&) {
        diagnose("alloc memory for video table failed\n");
        return false;
    }
    try {
        if (file.audioTotal != 0) file.audioTable.reserve(std::min(file.audioTotal, kDefaultAudioCapacity));
    } catch (const std::bad_alloc&) {
        diagnose("alloc memory for audio table failed\n");
        return false;
    }
    return true;
}

// The chain must come first, since it yields the frame totals that size the tables. A count of
// zero segments is a valid recording with nothing to load.
bool readContainer(CustomMp4File& file) {
    if (!readHeaderAndChain(file)) return false;
    if (file.sect.segmentCount == 0) return true;
    return allocateFirstTables(file) && readIndexTables(file, 0);
}

// Writes the header of a newly created file with an empty segment 0; false
// when the stream refused a write.
bool writeNewContainer(CustomMp4File& file) {
    const std::uint32_t now = nowSeconds();
    file.fileProperties = newFileProperties(now);
    file.videoStream = newVideoStream();
    file.audioStream = newAudioStream();
    file.sect = newSect();

    std::uint8_t header[kHeaderSize];
    serialize(file.fileProperties, header);
    serialize(file.videoStream, header + kVideoStreamOffset);
    serialize(file.audioStream, header + kAudioStreamOffset);
    serialize(file.sect, header + kSectOffset);
    // A failed write is remembered rather than returned at once, so the handle is still filled in
    // before the combined result is given.
    const bool headerWritten = writeData(file, header, sizeof header);

    SectEntry segment;
    segment.position = file.base + std::int64_t{kHeaderSize};
    segment.startTime = now;
    segment.endTime = now;
    segment.videoCapacity = file.fileProperties.videoPresent ? kDefaultVideoCapacity : 0;
    segment.audioCapacity = file.fileProperties.audioPresent ? kDefaultAudioCapacity : 0;
    file.segments.assign(1, segment);

    // The size and the frame counts keep their defaults here; finishWrittenContainer sets them
    // once they are known.
    SegmentHeader segmentHeader;
    segmentHeader.identifier = kMdatSegmentGuid;
    segmentHeader.startTime = segment.startTime;
    segmentHeader.endTime = segment.endTime;
    segmentHeader.videoCapacity = segment.videoCapacity;
    segmentHeader.audioCapacity = segment.audioCapacity;
    std::uint8_t bytes[kSegmentHeaderSize];
    serialize(segmentHeader, bytes);
    const bool segmentWritten = writeData(file, bytes, sizeof bytes);

    file.videoTable.assign(1, VideoIndexRecord{});
    file.audioTable.assign(1, AudioIndexRecord{});
    file.videoTable.reserve(kDefaultVideoCapacity);
    file.audioTable.reserve(kDefaultAudioCapacity);
    return headerWritten && segmentWritten;
}

// Rewrites segment 0's header, the SectObject and the FilePropertiesObject
// of a written file whose segment 0 holds frames; false when the stream
// refused a write.
bool finishWrittenContainer(CustomMp4File& file) {
    SectEntry& segment = file.segments.front();
    // Taken before the position moves back for the rewrites, since the segment size and the file
    // length are both measured to it. With base 0, segment 0 at 1000 and the end at 51000, the
    // size is 50000 and the length 51000.
    const std::int64_t end = file.position;

    SegmentHeader header;
    header.identifier = kMdatSegmentGuid;
    header.segmentSize = static_cast<std::uint32_t>(end - segment.position);
    header.startTime = segment.startTime;
    header.endTime = segment.endTime;
    header.videoCount = segment.videoCount;
    header.audioCount = segment.audioCount;
    header.videoCapacity = segment.videoCapacity;
    header.audioCapacity = segment.audioCapacity;
    std::uint8_t headerBytes[kSegmentHeaderSize];
    serialize(header, headerBytes);
    file.position = segment.position;
    bool written = writeData(file, headerBytes, sizeof headerBytes);

    // Readers walk at most as many segments as this count gives, so it is raised only after
    // segment 0's final header went to the stream.
    file.sect.segmentCount += 1;
    std::uint8_t sectBytes[kSectSize];
    serialize(file.sect, sectBytes);
    file.position = file.base + std::int64_t{kSectOffset};
    // The write stands left of the && so that it is attempted even after an earlier one failed.
    written = writeData(file, sectBytes, sizeof sectBytes) && written;

    file.fileProperties.endTime = nowSeconds();
    file.fileProperties.length = static_cast<std::uint32_t>(end - file.base);
    std::uint8_t propertiesBytes[kFilePropertiesSize];
    serialize(file.fileProperties, propertiesBytes);
    // This leaves the position behind the first object instead of at the end of the data, so no
    // frames may be appended afterwards.
    file.position = file.base;
    return writeData(file, propertiesBytes, sizeof propertiesBytes) && written;
}

}  // namespace

// Stops at the first refused object. A segment count of zero passes without a chain being read.
bool readHeaderAndChain(CustomMp4File& file) {
    if (!readFileProperties(file) || !readVideoStream(file) || !readAudioStreamAndSect(file))
        return false;
    return file.sect.segmentCount == 0 || readSegmentChain(file);
}

}  // namespace custommp4

using namespace custommp4;

extern "C" CustomMp4File* custommp4_open(const char* path, uint8_t mode, int32_t base) {
    const char* streamMode = nullptr;
    // The mode is settled before anything is allocated, so this return has nothing to release.
    // Once the handle exists, each failure goes through custommp4_destroy.
    if (!streamModeFor(mode, path != nullptr ? path : "", streamMode, base)) {
        diagnose("open mode error\n");
        return nullptr;
    }
    auto* file = new (std::nothrow) CustomMp4File;
    if (file == nullptr) return nullptr;

    file->stream = path != nullptr ? std::fopen(path, streamMode) : nullptr;
    if (file->stream == nullptr) {
        diagnose("open file failed\n");
        custommp4_destroy(file);
        return nullptr;
    }
    struct stat status {};
    file->fileSize = fstat(fileno(file->stream), &status) == 0 ? status.st_size : 0;
    file->mode = mode;
    file->base = base;
    file->position = base;
    // Recording where the stream stands lets the first write go ahead without another seek.
    if (fseeko(file->stream, base, SEEK_SET) == 0) file->streamOffset = base;

    // The update modes write a fresh container too; on an existing file it goes in at base, and
    // the bytes before base stay.
    if (mode != CUSTOMMP4_MODE_READ) {
        // A file whose header cannot be written is no recording to write into.
        if (!writeNewContainer(*file) || std::fflush(file->stream) != 0) {
            custommp4_destroy(file);
            return nullptr;
        }
        file->unflushedWrites = false;
        return file;
    }
    if (!readContainer(*file)) {
        custommp4_destroy(file);
        return nullptr;
    }
    return file;
}

// The handle is gone after this call whatever it returns. Segment 0's header is completed only if
// the segment counted a frame; otherwise the file keeps the header written at the open.
extern "C" int custommp4_close(CustomMp4File* file) {
    if (file == nullptr) return 0;
    bool finished = true;
    if (file->mode != CUSTOMMP4_MODE_READ && !file->segments.empty() &&
        (file->segments.front().videoCount != 0 || file->segments.front().audioCount != 0)) {
        finished = finishWrittenContainer(*file);
    }
    // A written file is complete only once its buffered bytes reached the file.
    if (file->mode != CUSTOMMP4_MODE_READ && file->stream != nullptr && std::fflush(file->stream) != 0)
        finished = false;
    custommp4_destroy(file);
    return finished ? 1 : 0;
}

// Frees the handle without completing a written file. A null stream is accepted because a failed
// open ends here. An fclose error is only printed and the result stays 1, so custommp4_close has
// to flush and check beforehand.
extern "C" int custommp4_destroy(CustomMp4File* file) {
    if (file == nullptr) return 0;
    if (file->stream != nullptr) {
        const int result = std::fclose(file->stream);
        if (result != 0) {
            const int error = errno;
            diagnose("custommp4_destroy:fclose error=%d,errno=%d,errstr=%s\n", result, error,
                     std::strerror(error));
        }
    }
    delete file;
    return 1;
}
