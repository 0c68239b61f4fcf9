/*
 * Builds a WAVE file in memory, taking its sizes from the first frame and the number of frames.
 * What follows a frame's own header is already an IMA ADPCM block, with first sample, step index
 * and reserved byte before the codes, so it is copied as it stands. The writer and the copy loop
 * append to the same buffer, so the order of calls is the layout of the file.
 */
#include "tests/voice/ima_wave_file.h"

#include <stdexcept>
#include <string_view>

namespace halvera::voice::test {
namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(Bytes& out) : out_(out) {}
    void tag(std::string_view fourCc) { out_.insert(out_.end(), fourCc.begin(), fourCc.end()); }
    void u16(std::uint32_t value) { put(value, 2); }
    void u32(std::uint32_t value) { put(value, 4); }

private:
    void put(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    Bytes& out_;
};

}  // namespace

Bytes imaWaveFile(const std::vector<Bytes>& frames) {
    if (frames.empty()) throw std::runtime_error("no frames");
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(frames.front().size() - VOICE_FRAME_HEADER_BYTES);
    // The 4 bytes at the start of a block give one sample and each code byte two: 164 bytes give 2
    // * 160 + 1 = 321.
    const std::uint32_t samplesPerBlock = 2 * (blockAlign - 4) + 1;
    const auto blocks = static_cast<std::uint32_t>(frames.size());
    const std::uint32_t dataBytes = blocks * blockAlign;
    constexpr std::uint32_t kFmtBytes = 20, kFactBytes = 4;

    Bytes file;
    LittleEndianWriter w(file);
    w.tag("RIFF");
    // Counts what follows this field, 52 bytes plus the data: 216 for one block of 164.
    w.u32(4 + (8 + kFmtBytes) + (8 + kFactBytes) + (8 + dataBytes));
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(kFmtBytes);
    w.u16(0x0011);                                 // IMA ADPCM
    w.u16(1);                                      // channels
    w.u32(8000);                                   // samples per second
    w.u32(8000 * blockAlign / samplesPerBlock);    // average bytes per second
    w.u16(blockAlign);
    w.u16(4);                                      // bits per sample
    w.u16(2);                                      // extra bytes
    w.u16(samplesPerBlock);
    w.tag("fact");
    w.u32(kFactBytes);
    w.u32(blocks * samplesPerBlock);
    w.tag("data");
    w.u32(dataBytes);
    for (const Bytes& frame : frames) {
        if (frame.size() - VOICE_FRAME_HEADER_BYTES != blockAlign) throw std::runtime_error("mixed frame sizes");
        file.insert(file.end(), frame.begin() + VOICE_FRAME_HEADER_BYTES, frame.end());
    }
    return file;
}

}  // namespace halvera::voice::test
