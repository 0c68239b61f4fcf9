// Frames, signals and decoding helpers shared by the voice-codec tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/voice/voice_codec.h"

namespace halvera::voice::test {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

struct FrameHeader {
    std::uint16_t flags = VOICE_FRAME_FLAGS;
    std::uint16_t payloadLength = 82;
    std::int16_t firstSample = 0;
    std::uint8_t stepIndex = 0;
    std::uint8_t reserved = 0;
};

// A frame of exactly the bytes it occupies (4 + 2 x length), or of
// `bufferBytes` when that is given, so that a read past its end is caught by
// AddressSanitizer. The code bytes repeat `codes` cyclically, or are 0 when
// `codes` is empty; header fields that do not fit are left out.
Bytes makeFrame(const FrameHeader& header, std::span<const std::uint8_t> codes = {}, std::size_t bufferBytes = 0);

// Bytes a frame of `payloadLength` words occupies.
std::size_t frameSize(std::uint16_t payloadLength);

struct Decoded {
    std::uint32_t result = 0;
    std::int16_t sampleCount = 0;
    Samples samples;  // the first sampleCount samples written
};

// A freshly reset codec-35 decoder state.
VoiceDecoderState resetDecoder();

// Decodes with `state` into a sentinel-filled 481-sample array.
Decoded decode(VoiceDecoderState& state, const Bytes& frame);

// Encodes `pcm` into frames of `samplesPerFrame` samples (the tail that does
// not fill a frame is left out), with one encoder state for the whole run.
std::vector<Bytes> encode(std::span<const std::int16_t> pcm, std::int16_t samplesPerFrame);

// Decodes every frame with one state and joins the samples.
Samples decodeAll(const std::vector<Bytes>& frames);

Samples tone(std::size_t count, double hertz, double amplitude);
Samples noise(std::size_t count, double amplitude, std::uint32_t seed);

// Signal-to-noise ratio of `decoded` against `original` in decibels.
double snrDb(std::span<const std::int16_t> original, std::span<const std::int16_t> decoded);

// A fresh path in the temporary folder, unique to this process.
std::filesystem::path temporaryPath(const std::string& name);

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Bytes readFile(const std::filesystem::path& path);
Bytes pcmBytes(std::span<const std::int16_t> samples);
Samples samplesOf(std::span<const std::uint8_t> littleEndianBytes);

}  // namespace halvera::voice::test
