/*
 * Builds voice frames byte by byte, runs the codec over them, and makes, stores and compares the
 * sample signals the tests need. encode and decodeAll carry one codec state through a whole run
 * and throw when the codec fails, whereas decode hands the codec's result back so that a test can
 * look at refusals too. Signals are 16-bit samples, made for 8000 a second, and pcmBytes and
 * samplesOf convert them to and from bytes with the low byte first.
 */
#include "tests/voice/voice_test_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace halvera::voice::test {

std::size_t frameSize(std::uint16_t payloadLength) { return VOICE_FRAME_HEADER_BYTES + 2u * payloadLength; }

Bytes makeFrame(const FrameHeader& header, std::span<const std::uint8_t> codes, std::size_t bufferBytes) {
    Bytes frame(bufferBytes != 0 ? bufferBytes : frameSize(header.payloadLength));
    // Writes a field low byte first, and whole or not at all: in a 5-byte buffer the flags and the
    // length fit, and the first sample at offset 4 is left out.
    const auto put16 = [&](std::size_t at, std::uint16_t value) {
        if (at + 1 >= frame.size()) return;
        frame[at] = static_cast<std::uint8_t>(value);
        frame[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    put16(0, header.flags);
    put16(2, header.payloadLength);
    put16(4, static_cast<std::uint16_t>(header.firstSample));
    if (frame.size() > 7) {
        frame[6] = header.stepIndex;
        frame[7] = header.reserved;
    }
    // The empty check also keeps the modulo from dividing by 0. The codes run to the end of the
    // buffer, even past the payload length when bufferBytes is larger.
    for (std::size_t i = 8; i < frame.size() && !codes.empty(); ++i) frame[i] = codes[(i - 8) % codes.size()];
    return frame;
}

VoiceDecoderState resetDecoder() {
    VoiceDecoderState state{};
    if (VOICE_DecReset(&state, VOICE_CODEC_IMA_ADPCM) != VOICE_OK) throw std::runtime_error("decoder reset failed");
    return state;
}

Decoded decode(VoiceDecoderState& state, const Bytes& frame) {
    // The decoder is not told how long the array is, so the array has room for the longest frame.
    std::vector<std::int16_t> pcm(VOICE_MAX_FRAME_SAMPLES, std::int16_t{0x5A5A});
    Decoded decoded;
    // Starts at -1 so that a test can tell a count the decoder set from one it left alone.
    decoded.sampleCount = -1;
    decoded.result = VOICE_DecodeFrame(&state, reinterpret_cast<const VoiceFrame*>(frame.data()), pcm.data(),
                                       &decoded.sampleCount);
    if (decoded.sampleCount > 0) pcm.resize(static_cast<std::size_t>(decoded.sampleCount));
    else pcm.clear();
    decoded.samples = std::move(pcm);
    return decoded;
}

std::vector<Bytes> encode(std::span<const std::int16_t> pcm, std::int16_t samplesPerFrame) {
    VoiceEncoderState state{};
    if (VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM) != VOICE_OK) throw std::runtime_error("encoder reset failed");
    std::vector<Bytes> frames;
    const auto per = static_cast<std::size_t>(samplesPerFrame);
    // 8000 samples in frames of 321 give 24 frames, and the last 296 samples are left out.
    for (std::size_t at = 0; at + per <= pcm.size(); at += per) {
        VoiceFrame frame{};
        std::int16_t bytes = 0;
        if (VOICE_EncodeFrame(&state, pcm.data() + at, samplesPerFrame, &frame, &bytes) != VOICE_OK)
            throw std::runtime_error("encoding failed");
        const auto* begin = reinterpret_cast<const std::uint8_t*>(&frame);
        // Copies just the bytes the encoder reports, not the whole VoiceFrame object.
        frames.emplace_back(begin, begin + bytes);
    }
    return frames;
}

Samples decodeAll(const std::vector<Bytes>& frames) {
    VoiceDecoderState state = resetDecoder();
    Samples all;
    for (const Bytes& frame : frames) {
        const Decoded decoded = decode(state, frame);
        if (decoded.result != VOICE_OK) throw std::runtime_error("decoding failed");
        all.insert(all.end(), decoded.samples.begin(), decoded.samples.end());
    }
    return all;
}

Samples tone(std::size_t count, double hertz, double amplitude) {
    Samples samples(count);
    // The amplitude must lie between -1 and 1, since the value is not clamped before it is
    // narrowed to 16 bits; 0.5 gives a peak of about 16384.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hertz * double(i) / 8000.0)));
    return samples;
}

Samples noise(std::size_t count, double amplitude, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    Samples samples(count);
    for (auto& sample : samples)
        sample = static_cast<std::int16_t>(std::lround(std::clamp(uniform(random), -1.0, 1.0) * 32767.0));
    return samples;
}

double snrDb(std::span<const std::int16_t> original, std::span<const std::int16_t> decoded) {
    if (original.size() != decoded.size()) throw std::runtime_error("lengths differ");
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        signal += double(original[i]) * original[i];
        const double difference = double(original[i]) - decoded[i];
        error += difference * difference;
    }
    // The floor under the error keeps equal signals from dividing by 0. A signal energy of 100
    // times the error energy gives 20 dB.
    return 10.0 * std::log10(signal / std::max(error, 1e-9));
}

std::filesystem::path temporaryPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("halvera-voice-" + std::to_string(::getpid()) + "-" + name);
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes pcmBytes(std::span<const std::int16_t> samples) {
    Bytes bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples) {
        bytes.push_back(static_cast<std::uint8_t>(sample));
        // Going through the unsigned type keeps sign bits out of the shift: -2 is stored as FE FF.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8));
    }
    return bytes;
}

Samples samplesOf(std::span<const std::uint8_t> bytes) {
    Samples samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}

}  // namespace halvera::voice::test
