// Read-only views of an open recording for the command-line tools: the
// header objects as read, the accepted segments, where the segment chain
// broke, and the index records of one segment, loaded by the reader's own
// table steps. Also lets a tool start the frame reads at chosen frame
// numbers, as a seek does.
#pragma once

#include <cstdint>
#include <vector>

#include "container/custommp4.h"
#include "container/custommp4_format.h"
#include "container/custommp4_handle.h"

namespace custommp4 {

struct HeaderObjects {
    FileProperties file;
    VideoStreamProperties video;
    AudioStreamProperties audio;
    SectProperties sect;
};

// An accepted segment as the reader keeps it.
using SegmentView = SectEntry;

struct ChainBreakView {
    ChainBreak reason = ChainBreak::None;
    std::int64_t position = 0;  // where the refused segment header stands
};

HeaderObjects headerObjects(const CustomMp4File* file);
std::vector<SegmentView> segmentViews(const CustomMp4File* file);
ChainBreakView chainBreak(const CustomMp4File* file);
// Size of the file when it was opened.
std::int64_t fileSizeOf(const CustomMp4File* file);
// Whether `bytes` bytes from `start` lie inside the file, as the reader
// checks its tables.
bool rangeFitsInFile(const CustomMp4File* file, std::int64_t start, std::uint64_t bytes);
// Where a segment's video and audio index tables begin, as the reader reads them.
std::int64_t videoTableStartOf(const SegmentView& segment);
std::int64_t audioTableStartOf(const SegmentView& segment);

// The valid index records of segment `segment`, payload positions absolute.
// False when the table cannot be loaded (it lies outside the file or cannot
// be read); `records` is then empty.
bool videoRecordsOf(CustomMp4File* file, std::uint32_t segment, std::vector<VideoIndexRecord>& records);
bool audioRecordsOf(CustomMp4File* file, std::uint32_t segment, std::vector<AudioIndexRecord>& records);

// The capacity of a buffer that receives every video frame a reader
// accepts: the longest frame within CUSTOMMP4_MAX_FRAME_LENGTH, at least 1
// byte; the bound itself when the index cannot be read, so that the frames
// that can still be read are not passed over.
std::uint32_t videoFrameBufferSize(CustomMp4File* file);

// The next video (audio) frame read returns frame `frame`, a frame number
// over the whole recording, as a seek sets it.
void setNextVideoFrame(CustomMp4File* file, std::uint32_t frame);
void setNextAudioFrame(CustomMp4File* file, std::uint32_t frame);

}  // namespace custommp4
