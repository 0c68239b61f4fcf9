// On-disk layout of a custommp4 recording: the four header objects, the
// mdat segment header and the two kinds of index record, with their sizes,
// identifiers and little-endian encoding. Shared by the reader, the write
// side and the recording maker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace custommp4 {

using Guid = std::array<std::uint8_t, 16>;

// Identifiers exactly as they stand in the file.
inline constexpr Guid kFilePropertiesGuid = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
inline constexpr Guid kVideoStreamGuid = {0x41, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                          0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
inline constexpr Guid kAudioStreamGuid = {0xE3, 0xCB, 0x1A, 0x4B, 0x0B, 0x10, 0xD0, 0x11,
                                          0xA3, 0x9B, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
inline constexpr Guid kSectGuid = {0x20, 0xDB, 0xFE, 0x4C, 0xF6, 0x75, 0xCF, 0x11,
                                   0x9C, 0x0F, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
inline constexpr Guid kMdatSegmentGuid = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                                          0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};

// These are sizes in the file, not sizeof of the structs below, which hold fewer bytes of fields
// and may be padded. FileProperties has 66 bytes of fields in an object of 68, so file positions
// must be worked out from these constants.
inline constexpr std::uint32_t kFilePropertiesSize = 68;
inline constexpr std::uint32_t kVideoStreamSize = 56;
inline constexpr std::uint32_t kAudioStreamSize = 48;
inline constexpr std::uint32_t kSectSize = 28;
// The four objects lie back to back in this order, so a changed size moves the offsets of those
// after it.
inline constexpr std::uint32_t kHeaderSize =
    kFilePropertiesSize + kVideoStreamSize + kAudioStreamSize + kSectSize;  // 200
inline constexpr std::uint32_t kVideoStreamOffset = kFilePropertiesSize;                    // 68
inline constexpr std::uint32_t kAudioStreamOffset = kVideoStreamOffset + kVideoStreamSize;  // 124
inline constexpr std::uint32_t kSectOffset = kAudioStreamOffset + kAudioStreamSize;         // 172
inline constexpr std::uint32_t kSegmentHeaderSize = 48;
inline constexpr std::uint32_t kVideoRecordSize = 28;
inline constexpr std::uint32_t kAudioRecordSize = 24;

// With the record sizes above, tables of these capacities take 3000 * 28 = 84,000 bytes for video
// and 4000 * 24 = 96,000 for audio.
inline constexpr std::uint32_t kDefaultVideoCapacity = 3000;
inline constexpr std::uint32_t kDefaultAudioCapacity = 4000;
// The seek to a time stamp compares a video record's frameType with this value and lands on no
// other type.
inline constexpr std::uint8_t kKeyFrameType = 5;

// ---- little-endian field access, independent of the host's byte order ----

inline std::uint16_t loadU16(const std::uint8_t* p) {
    // The bytes 0x34 0x12 give 0x1234. The shift is done in int, where the largest result, 0xFFFF,
    // still fits.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
    // Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 as a plain
    // int would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeU32(std::uint8_t* p, std::uint32_t v) {
    // The lowest byte goes first: 200 is stored as C8 00 00 00.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeGuid(std::uint8_t* p, const Guid& guid) { std::memcpy(p, guid.data(), guid.size()); }

// ---- header objects: parsed fields and their raw bytes ----

struct FileProperties {
    // All zero until it is parsed or set, so a default-made object does not carry its identifier
    // yet.
    Guid identifier{};
    std::uint32_t objectSize = kFilePropertiesSize;
    // A fixed 32-byte field with no promise of a closing zero, so it must not be handed on as a C
    // string without a bound.
    std::array<char, 32> fileText{};
    std::uint32_t creationTime = 0;
    std::uint32_t endTime = 0;
    // Starts at 200, the length of a file that holds the header objects and no segment.
    std::uint32_t length = kHeaderSize;
    std::uint8_t videoPresent = 0;
    // custommp4_has_audio does not look at this flag; it goes by the number of audio frames
    // counted.
    std::uint8_t audioPresent = 0;
};

struct VideoStreamProperties {
    Guid identifier{};
    std::uint32_t objectSize = kVideoStreamSize;
    std::uint32_t timeScale = 1000;
    std::uint16_t width = 352;
    std::uint16_t height = 288;
    float frameRate = 25.0f;
    // The number in the name agrees with the byte offset when the fields are packed in this order:
    // 16 + 4 + 4 + 2 + 2 + 4 = 32. The other fields named this way follow suit.
    std::uint32_t unknown32 = 0x80000;
    std::array<char, 4> codec = {'X', 'V', 'I', 'D'};
    std::uint32_t unknown40 = 72;
    std::uint32_t unknown44 = 72;
    std::uint16_t unknown48 = 24;
};

struct AudioStreamProperties {
    Guid identifier{};
    std::uint32_t objectSize = kAudioStreamSize;
    std::uint32_t timeScale = 1000;
    std::uint16_t channelCount = 1;
    std::uint16_t bitsPerSample = 8;
    std::uint32_t sampleRate = 8000;
    std::array<char, 4> codec = {'P', 'C', 'M', 'U'};
    // The length in bytes of every audio frame, since audio index records carry none. At 8000
    // one-byte samples a second, 240 bytes last the 30 ms given below.
    std::uint32_t frameSize = 240;
    std::uint32_t frameDuration = 30;
};

struct SectProperties {
    Guid identifier{};
    std::uint32_t objectSize = kSectSize;
    // What the file claims. The chain can end sooner, so the frame reads and the seek go by the
    // segments really loaded.
    std::uint32_t segmentCount = 0;
};

struct SegmentHeader {
    Guid identifier{};
    std::uint32_t segmentSize = kSegmentHeaderSize;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    // The counts say how many records are in use, the capacities how many there is room for. The
    // audio table begins after the video table's full capacity, so its place must not be worked
    // out from videoCount.
    std::uint32_t videoCount = 0;
    std::uint32_t audioCount = 0;
    std::uint32_t videoCapacity = 0;
    std::uint32_t audioCapacity = 0;
};

// Payload positions are stored as 32-bit offsets from the container start;
// the reader holds them as absolute file positions, the base added.
struct VideoIndexRecord {
    // Held in 64 bits because a 32-bit offset plus the base can pass 4 GiB: 4,294,967,000 + 1,000
    // no longer fits in 32 bits.
    std::int64_t payloadPosition = 0;
    std::uint32_t payloadLength = 0;
    std::uint32_t timeStamp = 0;
    std::uint8_t frameType = 0;
};

struct AudioIndexRecord {
    std::int64_t payloadPosition = 0;
    std::uint32_t timeStamp = 0;
};

// The parse functions get no length and have no way to report a failure, so the caller must have
// the whole object in memory first.
FileProperties parseFileProperties(const std::uint8_t* bytes);
VideoStreamProperties parseVideoStream(const std::uint8_t* bytes);
AudioStreamProperties parseAudioStream(const std::uint8_t* bytes);
SectProperties parseSect(const std::uint8_t* bytes);
SegmentHeader parseSegmentHeader(const std::uint8_t* bytes);
VideoIndexRecord parseVideoRecord(const std::uint8_t* bytes);
AudioIndexRecord parseAudioRecord(const std::uint8_t* bytes);

// The caller provides room for the full size noted beside each overload; no capacity is passed.
void serialize(const FileProperties& object, std::uint8_t* bytes);          // 68 bytes
void serialize(const VideoStreamProperties& object, std::uint8_t* bytes);   // 56 bytes
void serialize(const AudioStreamProperties& object, std::uint8_t* bytes);   // 48 bytes
void serialize(const SectProperties& object, std::uint8_t* bytes);          // 28 bytes
void serialize(const SegmentHeader& object, std::uint8_t* bytes);           // 48 bytes
void serialize(const VideoIndexRecord& record, std::uint8_t* bytes);        // 28 bytes
void serialize(const AudioIndexRecord& record, std::uint8_t* bytes);        // 24 bytes

// The header objects of a newly created file, both times set to `now`.
FileProperties newFileProperties(std::uint32_t now);
VideoStreamProperties newVideoStream();
AudioStreamProperties newAudioStream();
SectProperties newSect();

}  // namespace custommp4
