// The decoder tests' fixtures: the access units of a test recording read
// through the container library, ffmpeg's checksums of the same stream, and
// checksums of decoded pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/h264dec/h264dec.h"

namespace halvera::test {

struct StoredUnit {
    std::vector<std::uint8_t> bytes;
    std::uint8_t frameType = 0;
    std::uint32_t timeStamp = 0;
    bool isKeyFrame() const { return frameType == 5; }
};

struct TestRecording {
    std::string name;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<StoredUnit> units;
    std::vector<std::string> referenceChecksums;  // one per picture, in the order shown
};

// Reads fixtures/<name>.ifv and fixtures/<name>.framemd5.
TestRecording loadTestRecording(const std::string& name);

// MD5 of the Y, Cb and Cr planes as tightly packed rows, in that order.
std::string pictureChecksum(const DecodedPicture& picture, std::uint32_t width, std::uint32_t height);

// Owns a decoder for the length of a test.
class ScopedDecoder {
public:
    explicit ScopedDecoder(const DecoderAttributes& attributes) : handle_(H264DecCreate(&attributes)) {}
    ~ScopedDecoder() { H264DecDestroy(handle_); }
    ScopedDecoder(const ScopedDecoder&) = delete;
    ScopedDecoder& operator=(const ScopedDecoder&) = delete;
    H264DecHandle get() const { return handle_; }

    int32_t decode(const std::vector<std::uint8_t>& unit, DecodedPicture& picture) const {
        return H264DecAU(handle_, unit.data(), static_cast<uint32_t>(unit.size()), 0, &picture, 0);
    }

private:
    H264DecHandle handle_;
};

}  // namespace halvera::test
