/*
 * Serializes a Recording into one growing buffer and writes that buffer to disk. The header
 * objects come first, then each segment with its header, its two index tables and its payloads.
 * Segment headers and tables are reserved as zeros and filled in later, because positions and
 * sizes are known only once the payloads are placed; the file's length field is patched last.
 * Stored positions count from the container start, after any leading bytes.
 */
#include "tools/recmaker/recording_maker.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "container/custommp4_format.h"

namespace halvera::recmaker {
namespace {

using namespace custommp4;

// The format's fields hold 32 bits, so a larger value throws instead of being cut to a wrong but
// plausible number.
std::uint32_t checkedU32(std::uint64_t value, const char* what) {
    if (value > UINT32_MAX) throw std::invalid_argument(std::string(what) + " does not fit 32 bits");
    return static_cast<std::uint32_t>(value);
}

// A byte buffer addressed by container offset: with 16 leading bytes, at(0) points to byte 16 of
// the buffer. Pointers from reserve and at hold only until the buffer next grows, as growth may
// move it, so callers keep offsets and call at again.
class Writer {
public:
    explicit Writer(std::uint32_t leadingBytes) : base_(leadingBytes), bytes_(leadingBytes, 0) {}

    std::uint64_t offset() const { return bytes_.size() - base_; }  // from the container start
    std::uint8_t* reserve(std::size_t count) {
        bytes_.resize(bytes_.size() + count, 0);
        return bytes_.data() + bytes_.size() - count;
    }
    std::uint8_t* at(std::uint64_t containerOffset) { return bytes_.data() + base_ + containerOffset; }
    void append(const std::vector<std::uint8_t>& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    // Gives the buffer away; the writer is not meant to be used afterwards.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::size_t base_;
    std::vector<std::uint8_t> bytes_;
};

void writeHeader(Writer& out, const Recording& recording) {
    FileProperties file = newFileProperties(recording.creationTime);
    file.objectSize = recording.filePropertiesSize;
    // Cleared first, so that a text shorter than 32 characters is followed by zeros; a longer one
    // is cut.
    file.fileText.fill(0);
    std::copy_n(recording.fileText.begin(), std::min<std::size_t>(recording.fileText.size(), 32),
                file.fileText.begin());
    file.videoPresent = 1;
    file.audioPresent = 1;
    serialize(file, out.reserve(kFilePropertiesSize));

    VideoStreamProperties video = newVideoStream();
    video.width = recording.width;
    video.height = recording.height;
    video.frameRate = recording.frameRate;
    serialize(video, out.reserve(kVideoStreamSize));

    AudioStreamProperties audio = newAudioStream();
    audio.codec = {'I', 'M', 'A', '4'};
    audio.bitsPerSample = 16;
    audio.frameSize = recording.audioFrameSize;
    audio.frameDuration = 40;
    serialize(audio, out.reserve(kAudioStreamSize));

    SectProperties sect = newSect();
    sect.segmentCount = recording.storedSegmentCount.value_or(
        checkedU32(recording.segments.size(), "segment count"));
    serialize(sect, out.reserve(kSectSize));
}

// Payloads of both streams in time order, video first at equal times.
struct PayloadSlot {
    std::uint32_t timeStamp;
    bool video;
    std::size_t index;
};

// Each slot keeps the frame's index within its own stream, so payloads can interleave while index
// records stay in frame order. Video at 0 and 40 with audio at 0 and 40 gives video, audio, video,
// audio. The stable sort keeps frames of one stream with equal times in their given order.
std::vector<PayloadSlot> payloadOrder(const Segment& segment) {
    std::vector<PayloadSlot> order;
    for (std::size_t i = 0; i < segment.video.size(); ++i) order.push_back({segment.video[i].timeStamp, true, i});
    for (std::size_t i = 0; i < segment.audio.size(); ++i) order.push_back({segment.audio[i].timeStamp, false, i});
    std::stable_sort(order.begin(), order.end(), [](const PayloadSlot& a, const PayloadSlot& b) {
        return a.timeStamp != b.timeStamp ? a.timeStamp < b.timeStamp : a.video && !b.video;
    });
    return order;
}

void writeSegment(Writer& out, const Recording& recording, const Segment& segment) {
    const std::uint32_t videoCount = checkedU32(segment.video.size(), "video frame count");
    const std::uint32_t audioCount = checkedU32(segment.audio.size(), "audio frame count");
    const std::uint32_t videoCapacity = segment.videoCapacity.value_or(videoCount);
    const std::uint32_t audioCapacity = segment.audioCapacity.value_or(audioCount);
    // With fewer slots than frames, records would run past their table into whatever follows it.
    if (videoCapacity < videoCount || audioCapacity < audioCount)
        throw std::invalid_argument("index capacity below the frame count");

    const std::uint64_t start = out.offset();
    out.reserve(kSegmentHeaderSize);
    const std::uint64_t videoTable = out.offset();
    // Reserves the full capacity, so unused slots stay zero. Widening to size_t first keeps the
    // product from wrapping at 32 bits where size_t is larger.
    out.reserve(std::size_t{videoCapacity} * kVideoRecordSize);
    const std::uint64_t audioTable = out.offset();
    out.reserve(std::size_t{audioCapacity} * kAudioRecordSize);

    for (const PayloadSlot& slot : payloadOrder(segment)) {
        // Read before the payload is appended, so it is where that payload will begin.
        const std::uint32_t position = checkedU32(out.offset(), "payload position");
        if (slot.video) {
            const VideoFrame& frame = segment.video[slot.index];
            VideoIndexRecord record{frame.storedPosition.value_or(position),
                                    checkedU32(frame.payload.size(), "payload length"), frame.timeStamp,
                                    frame.frameType};
            serialize(record, out.at(videoTable + slot.index * kVideoRecordSize));
            // Nothing is appended for a frame with a chosen position, so the next payload begins
            // at this same offset.
            if (!frame.storedPosition) out.append(frame.payload);
        } else {
            const AudioFrame& frame = segment.audio[slot.index];
            // Also protects the unsigned subtraction below, which pads a 100-byte payload to 168
            // with 68 zeros.
            if (frame.payload.size() > recording.audioFrameSize)
                throw std::invalid_argument("audio payload longer than the audio frame size");
            serialize(AudioIndexRecord{position, frame.timeStamp},
                      out.at(audioTable + slot.index * kAudioRecordSize));
            out.append(frame.payload);
            out.reserve(recording.audioFrameSize - frame.payload.size());
        }
    }

    // Filled in last, since the segment size covers header, tables and payloads together.
    SegmentHeader header;
    header.identifier = kMdatSegmentGuid;
    if (segment.wrongIdentifier) header.identifier[15] ^= 0xFF;
    header.segmentSize = segment.storedSize.value_or(checkedU32(out.offset() - start, "segment size"));
    header.startTime = segment.startTime;
    header.endTime = segment.endTime;
    header.videoCount = segment.storedVideoCount.value_or(videoCount);
    header.audioCount = segment.storedAudioCount.value_or(audioCount);
    header.videoCapacity = segment.storedVideoCapacity.value_or(videoCapacity);
    header.audioCapacity = segment.storedAudioCapacity.value_or(audioCapacity);
    serialize(header, out.at(start));
}

}  // namespace

std::vector<std::uint8_t> buildRecording(const Recording& recording) {
    Writer out(recording.leadingBytes);
    writeHeader(out, recording);
    for (const Segment& segment : recording.segments) writeSegment(out, recording, segment);
    // The length field tells how much the writer wrote.
    storeU32(out.at(60), checkedU32(out.offset(), "recording length"));
    return out.take();
}

// Builds all bytes before opening the file, so a recording that buildRecording refuses does not
// truncate an existing one.
void writeRecording(const std::filesystem::path& path, const Recording& recording) {
    const std::vector<std::uint8_t> bytes = buildRecording(recording);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test after it also catches late write errors,
    // besides a failed open or write.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace halvera::recmaker
