/*
 * Translates the header objects, the segment header and the index records between raw file bytes
 * and plain structs. A parse function picks its fields from fixed byte offsets, and the serialize
 * overload for the same struct puts them back at the same offsets, so the two sides must change
 * together. Neither is told a buffer length or compares the identifier with the expected one: the
 * caller must supply the struct's full size and do that check itself. The functions for new
 * objects start from the struct defaults and add the identifier.
 */
#include "container/custommp4_format.h"

#include <bit>

namespace custommp4 {
namespace {

Guid loadGuid(const std::uint8_t* p) {
    Guid g{};
    std::memcpy(g.data(), p, g.size());
    return g;
}

// The bits go through loadU32, so the file's little-endian order holds on a host of either byte
// order. 25.0f has the bits 0x41C80000 and stands in the file as 00 00 C8 41.
float loadF32(const std::uint8_t* p) { return std::bit_cast<float>(loadU32(p)); }
void storeF32(std::uint8_t* p, float v) { storeU32(p, std::bit_cast<std::uint32_t>(v)); }

template <std::size_t N>
void storeChars(std::uint8_t* p, const std::array<char, N>& chars) {
    std::memcpy(p, chars.data(), N);
}
template <std::size_t N>
std::array<char, N> loadChars(const std::uint8_t* p) {
    // N appears only in the return type, so callers must name it, as in loadChars<4>. No
    // terminator is added: a text that fills the array is not a C string.
    std::array<char, N> chars{};
    std::memcpy(chars.data(), p, N);
    return chars;
}

}  // namespace

FileProperties parseFileProperties(const std::uint8_t* b) {
    FileProperties o;
    o.identifier = loadGuid(b);
    o.objectSize = loadU32(b + 16);
    o.fileText = loadChars<32>(b + 20);
    o.creationTime = loadU32(b + 52);
    o.endTime = loadU32(b + 56);
    o.length = loadU32(b + 60);
    o.videoPresent = b[64];
    o.audioPresent = b[65];
    return o;
}

VideoStreamProperties parseVideoStream(const std::uint8_t* b) {
    VideoStreamProperties o;
    o.identifier = loadGuid(b);
    o.objectSize = loadU32(b + 16);
    o.timeScale = loadU32(b + 20);
    o.width = loadU16(b + 24);
    o.height = loadU16(b + 26);
    o.frameRate = loadF32(b + 28);
    o.unknown32 = loadU32(b + 32);
    o.codec = loadChars<4>(b + 36);
    o.unknown40 = loadU32(b + 40);
    o.unknown44 = loadU32(b + 44);
    o.unknown48 = loadU16(b + 48);
    return o;
}

AudioStreamProperties parseAudioStream(const std::uint8_t* b) {
    AudioStreamProperties o;
    o.identifier = loadGuid(b);
    o.objectSize = loadU32(b + 16);
    o.timeScale = loadU32(b + 20);
    o.channelCount = loadU16(b + 24);
    o.bitsPerSample = loadU16(b + 26);
    o.sampleRate = loadU32(b + 28);
    o.codec = loadChars<4>(b + 32);
    o.frameSize = loadU32(b + 36);
    o.frameDuration = loadU32(b + 40);
    return o;
}

SectProperties parseSect(const std::uint8_t* b) {
    SectProperties o;
    o.identifier = loadGuid(b);
    o.objectSize = loadU32(b + 16);
    o.segmentCount = loadU32(b + 20);
    return o;
}

SegmentHeader parseSegmentHeader(const std::uint8_t* b) {
    SegmentHeader o;
    o.identifier = loadGuid(b);
    o.segmentSize = loadU32(b + 16);
    o.startTime = loadU32(b + 20);
    o.endTime = loadU32(b + 24);
    o.videoCount = loadU32(b + 28);
    o.audioCount = loadU32(b + 32);
    o.videoCapacity = loadU32(b + 36);
    o.audioCapacity = loadU32(b + 40);
    return o;
}

VideoIndexRecord parseVideoRecord(const std::uint8_t* b) {
    // The values fill VideoIndexRecord by position, so their order must follow the order of its
    // members. The position is still an offset from the container start, without the base. Bytes 8
    // to 15 and 21 to 27 are dropped.
    return {loadU32(b), loadU32(b + 4), loadU32(b + 16), b[20]};
}

AudioIndexRecord parseAudioRecord(const std::uint8_t* b) { return {loadU32(b), loadU32(b + 16)}; }

void serialize(const FileProperties& o, std::uint8_t* b) {
    // Clearing must come first, since it covers the whole object. Bytes without a field, here 66
    // and 67, thus become zero whatever the caller's buffer held.
    std::memset(b, 0, kFilePropertiesSize);
    storeGuid(b, o.identifier);
    storeU32(b + 16, o.objectSize);
    storeChars(b + 20, o.fileText);
    storeU32(b + 52, o.creationTime);
    storeU32(b + 56, o.endTime);
    storeU32(b + 60, o.length);
    b[64] = o.videoPresent;
    b[65] = o.audioPresent;
}

void serialize(const VideoStreamProperties& o, std::uint8_t* b) {
    std::memset(b, 0, kVideoStreamSize);
    storeGuid(b, o.identifier);
    storeU32(b + 16, o.objectSize);
    storeU32(b + 20, o.timeScale);
    storeU16(b + 24, o.width);
    storeU16(b + 26, o.height);
    storeF32(b + 28, o.frameRate);
    storeU32(b + 32, o.unknown32);
    storeChars(b + 36, o.codec);
    storeU32(b + 40, o.unknown40);
    storeU32(b + 44, o.unknown44);
    storeU16(b + 48, o.unknown48);
}

void serialize(const AudioStreamProperties& o, std::uint8_t* b) {
    std::memset(b, 0, kAudioStreamSize);
    storeGuid(b, o.identifier);
    storeU32(b + 16, o.objectSize);
    storeU32(b + 20, o.timeScale);
    storeU16(b + 24, o.channelCount);
    storeU16(b + 26, o.bitsPerSample);
    storeU32(b + 28, o.sampleRate);
    storeChars(b + 32, o.codec);
    storeU32(b + 36, o.frameSize);
    storeU32(b + 40, o.frameDuration);
}

void serialize(const SectProperties& o, std::uint8_t* b) {
    std::memset(b, 0, kSectSize);
    storeGuid(b, o.identifier);
    storeU32(b + 16, o.objectSize);
    storeU32(b + 20, o.segmentCount);
}

void serialize(const SegmentHeader& o, std::uint8_t* b) {
    std::memset(b, 0, kSegmentHeaderSize);
    storeGuid(b, o.identifier);
    storeU32(b + 16, o.segmentSize);
    storeU32(b + 20, o.startTime);
    storeU32(b + 24, o.endTime);
    storeU32(b + 28, o.videoCount);
    storeU32(b + 32, o.audioCount);
    storeU32(b + 36, o.videoCapacity);
    storeU32(b + 40, o.audioCapacity);
}

void serialize(const VideoIndexRecord& r, std::uint8_t* b) {
    std::memset(b, 0, kVideoRecordSize);
    // Only the low 32 bits are kept, so the position must already be relative to the container
    // start. An absolute one needs the base subtracted first: 10200 with a base of 10000 has to
    // arrive as 200.
    storeU32(b, static_cast<std::uint32_t>(r.payloadPosition));
    storeU32(b + 4, r.payloadLength);
    storeU32(b + 16, r.timeStamp);
    b[20] = r.frameType;
}

void serialize(const AudioIndexRecord& r, std::uint8_t* b) {
    std::memset(b, 0, kAudioRecordSize);
    storeU32(b, static_cast<std::uint32_t>(r.payloadPosition));
    storeU32(b + 16, r.timeStamp);
}

FileProperties newFileProperties(std::uint32_t now) {
    FileProperties o;
    o.identifier = kFilePropertiesGuid;
    static constexpr char kText[] = "This is custommp4 file ver 1";
    // Copies 28 characters without the literal's terminator; the other 4 bytes of fileText stay
    // zero from its initializer. A changed text must fit in 32 characters, as memcpy does not
    // check.
    std::memcpy(o.fileText.data(), kText, sizeof kText - 1);
    o.creationTime = now;
    o.endTime = now;
    return o;
}

VideoStreamProperties newVideoStream() {
    VideoStreamProperties o;
    o.identifier = kVideoStreamGuid;
    return o;
}

AudioStreamProperties newAudioStream() {
    AudioStreamProperties o;
    o.identifier = kAudioStreamGuid;
    return o;
}

SectProperties newSect() {
    SectProperties o;
    o.identifier = kSectGuid;
    return o;
}

}  // namespace custommp4
