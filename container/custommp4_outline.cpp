// Reads a recording's outline: the header objects and the segment chain as
// the open reads them, and one video index record at each end of the chain.
#include "container/custommp4_outline.h"

#include <memory>
#include <new>
#include <sys/stat.h>

#include "container/custommp4_handle.h"

namespace custommp4 {
namespace {

// Collects a recording's key figures without going through custommp4_open, so no index table is
// loaded. readRecordingOutline owns a handle through HandleDestroyer, which closes the stream on
// each way out, and lets readHeaderAndChain fill it. Only then do firstWithVideo and lastWithVideo
// choose segments from the chain for videoStampAt, which reads a single record.
struct HandleDestroyer {
    void operator()(CustomMp4File* file) const { custommp4_destroy(file); }
};

// Moves the handle's position, so it may run only after the chain has been read. Index 9 reads the
// record nine record sizes into the table; one outside the file gives nothing, not a stamp of 0.
std::optional<std::uint32_t> videoStampAt(CustomMp4File& file, const SectEntry& segment, std::uint32_t index) {
    const std::int64_t at = videoTableStart(segment) + std::int64_t{index} * kVideoRecordSize;
    if (!fitsInFile(file, at, kVideoRecordSize)) return std::nullopt;
    std::uint8_t bytes[kVideoRecordSize];
    file.position = at;
    if (custommp4_read_data(&file, bytes, sizeof bytes) != 1) return std::nullopt;
    return parseVideoRecord(bytes).timeStamp;
}

const SectEntry* firstWithVideo(const CustomMp4File& file) {
    for (const SectEntry& segment : file.segments)
        if (segment.videoCount != 0) return &segment;
    return nullptr;
}

const SectEntry* lastWithVideo(const CustomMp4File& file) {
    for (auto segment = file.segments.rbegin(); segment != file.segments.rend(); ++segment)
        if (segment->videoCount != 0) return &*segment;
    return nullptr;
}

}  // namespace

std::optional<RecordingOutline> readRecordingOutline(const std::string& path) {
    std::unique_ptr<CustomMp4File, HandleDestroyer> file(new (std::nothrow) CustomMp4File);
    if (!file) return std::nullopt;
    file->stream = std::fopen(path.c_str(), "rb");
    if (file->stream == nullptr) {
        diagnose("open file failed\n");
        return std::nullopt;
    }
    struct stat status {};
    // The size has to be known before readHeaderAndChain, which bounds its reservations by it.
    file->fileSize = fstat(fileno(file->stream), &status) == 0 ? status.st_size : 0;
    if (!readHeaderAndChain(*file)) return std::nullopt;

    RecordingOutline outline;
    outline.creationTime = file->fileProperties.creationTime;
    outline.width = file->videoStream.width;
    outline.height = file->videoStream.height;
    outline.segmentCount = static_cast<std::uint32_t>(file->segments.size());
    outline.videoFrames = file->videoTotal;
    outline.audioFrames = file->audioTotal;
    outline.chainBroken = file->chainBreakReason != ChainBreak::None;
    if (!file->segments.empty()) {
        outline.startTime = file->segments.front().startTime;
        // Gaps between segments count too: a first start of 1000 and a last end of 4600 give 3600.
        outline.duration = file->segments.back().endTime - outline.startTime;
    }
    if (const SectEntry* first = firstWithVideo(*file)) outline.firstVideoStamp = videoStampAt(*file, *first, 0);
    // A segment returned here holds at least one video frame, so the last index cannot wrap: 250
    // frames give 249.
    if (const SectEntry* last = lastWithVideo(*file))
        outline.lastVideoStamp = videoStampAt(*file, *last, last->videoCount - 1);
    return outline;
}

}  // namespace custommp4
