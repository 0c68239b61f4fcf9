// Voice decoding speed: the kit's VOICE_DecodeFrame against FFmpeg's
// adpcm_ima_wav decoder, in the same process on the same blocks.
// usage: bench_voice_decode [SECONDS_PER_ROUND]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "bench/voice/ffmpeg_ima_wav_decoder.h"
#include "platform/voice/voice_codec.h"

namespace {

// A one-channel IMA block starts with a 4-byte header that carries the first sample, and every
// further byte holds two samples: 1 + 2 * 160 = 321.
constexpr std::int16_t kSamplesPerFrame = 321;  // 168-byte frames
constexpr int kFrameBytes = 168;
// FFmpeg takes the bare IMA block, so the kit's own frame header is left out of the block size.
constexpr int kBlockAlign = kFrameBytes - VOICE_FRAME_HEADER_BYTES;
constexpr std::size_t kFrames = 1500;           // one minute of sound
constexpr int kRounds = 5;

// A tone with some noise, encoded by the kit: realistic codes and step indexes.
std::vector<VoiceFrame> makeFrames() {
    // A fixed seed keeps the noise, and with it the encoded frames, the same from run to run.
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 800.0);
    std::vector<std::int16_t> pcm(kFrames * kSamplesPerFrame);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const double t = double(i) / 8000.0;
        const double value = 12000.0 * std::sin(2 * std::numbers::pi * 440 * t) +
                             5000.0 * std::sin(2 * std::numbers::pi * 1250 * t) + noise(random);
        // The two tones together reach at most 17000, but the noise has no upper limit, so the sum
        // is clamped before the cast to 16 bits.
        pcm[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
    std::vector<VoiceFrame> frames(kFrames);
    // One encoder state runs through all frames in order, as it would for a continuous stream.
    VoiceEncoderState state{};
    VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM);
    for (std::size_t n = 0; n < kFrames; ++n) {
        std::int16_t bytes = 0;
        // Any other frame length would break the fixed block size on which the comparison rests,
        // so the run stops here.
        if (VOICE_EncodeFrame(&state, pcm.data() + n * kSamplesPerFrame, kSamplesPerFrame, &frames[n], &bytes) != 0 ||
            bytes != kFrameBytes)
            std::abort();
    }
    return frames;
}

// The checksum is printed at the end so that the decoded samples are used and the decoding cannot
// be optimised away.
struct Speed {
    double samplesPerSecond;
    std::uint64_t checksum;
};

// Runs `pass` (one decode of every frame) repeatedly; the best round counts.
template <typename Pass>
Speed measure(double secondsPerRound, Pass&& pass) {
    // The clock is read only after a whole pass, so a round has at least one pass and may overrun
    // its time. The rate stays right because it divides by the time really elapsed.
    Speed best{0, 0};
    for (int round = 0; round < kRounds; ++round) {
        std::uint64_t samples = 0, checksum = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        do {
            samples += pass(checksum);
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < secondsPerRound);
        best.samplesPerSecond = std::max(best.samplesPerSecond, double(samples) / elapsed);
        // This is the checksum of the last round, whichever round was fastest. It builds up over
        // all passes of that round, so it depends on how many fitted in.
        best.checksum = checksum;
    }
    return best;
}

// The cast to 16 unsigned bits makes -1 count as 65535 instead of a sign-extended 64-bit value;
// the sum wraps modulo 2^64.
std::uint64_t mix(std::uint64_t checksum, std::span<const std::int16_t> samples) {
    for (const std::int16_t sample : samples) checksum = checksum * 31 + static_cast<std::uint16_t>(sample);
    return checksum;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0, which gives one pass per round.
    const double secondsPerRound = argc > 1 ? std::atof(argv[1]) : 0.5;
    const std::vector<VoiceFrame> frames = makeFrames();

    // Cuts the header off every frame and joins the blocks, so that block n holds the same sound
    // as frame n.
    std::vector<std::uint8_t> blocks;
    for (const VoiceFrame& frame : frames) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
        blocks.insert(blocks.end(), bytes + VOICE_FRAME_HEADER_BYTES, bytes + kFrameBytes);
    }
    FfmpegImaWavDecoder ffmpeg(blocks, kBlockAlign);

    // How often the two decoders disagree, for the record.
    std::size_t differing = 0, compared = 0;
    // The largest gap between two 16-bit samples is 65535, which an int holds.
    int largestDifference = 0;
    VoiceDecoderState state{};
    VOICE_DecReset(&state, VOICE_CODEC_IMA_ADPCM);
    std::int16_t pcm[VOICE_MAX_FRAME_SAMPLES];
    for (std::size_t n = 0; n < frames.size(); ++n) {
        std::int16_t count = 0;
        VOICE_DecodeFrame(&state, &frames[n], pcm, &count);
        ffmpeg.decode(n, [&](std::span<const std::int16_t> theirs) {
            // Only samples that both decoders delivered are compared, so `compared` follows the
            // shorter of the two outputs.
            for (std::size_t i = 0; i < std::min<std::size_t>(theirs.size(), std::size_t(count)); ++i, ++compared)
            {
                differing += theirs[i] != pcm[i];
                largestDifference = std::max(largestDifference, std::abs(theirs[i] - pcm[i]));
            }
        });
    }

    // The kit decodes every frame into the same small buffer, so the timing includes no allocation
    // by this loop.
    const Speed kit = measure(secondsPerRound, [&](std::uint64_t& checksum) {
        std::uint64_t samples = 0;
        for (const VoiceFrame& frame : frames) {
            std::int16_t count = 0;
            VOICE_DecodeFrame(&state, &frame, pcm, &count);
            checksum = checksum * 31 + static_cast<std::uint16_t>(pcm[count - 1]);
            samples += static_cast<std::uint64_t>(count);
        }
        return samples;
    });
    const Speed theirs = measure(secondsPerRound, [&](std::uint64_t& checksum) {
        std::uint64_t samples = 0;
        for (std::size_t n = 0; n < ffmpeg.blockCount(); ++n)
            ffmpeg.decode(n, [&](std::span<const std::int16_t> decoded) {
                // Only the last sample of a block enters the checksum, as in the kit's pass, so
                // the bookkeeping weighs equally little on both decoders.
                checksum = mix(checksum, decoded.last(1));
                samples += decoded.size();
            });
        return samples;
    });

    // 168 bytes for 321 samples is about 0.52 bytes a sample, so 100 Msamples/s prints as about
    // 52.3 MB/s. Both decoders use the full frame size here, which keeps their MB/s figures
    // comparable.
    const double bytesPerSample = double(kFrameBytes) / kSamplesPerFrame;
    std::printf("voice decoding, %zu frames of %d bytes (%d samples each), best of %d rounds\n", kFrames, kFrameBytes,
                kSamplesPerFrame, kRounds);
    std::printf("  VOICE_DecodeFrame        %8.1f Msamples/s  %7.1f MB/s of frames\n", kit.samplesPerSecond / 1e6,
                kit.samplesPerSecond * bytesPerSample / 1e6);
    std::printf("  FFmpeg adpcm_ima_wav     %8.1f Msamples/s  %7.1f MB/s of frames\n", theirs.samplesPerSecond / 1e6,
                theirs.samplesPerSecond * bytesPerSample / 1e6);
    // Above 1 the kit is the faster one.
    std::printf("  ratio (kit / FFmpeg)     %8.2f\n", kit.samplesPerSecond / theirs.samplesPerSecond);
    std::printf("  samples that differ      %zu of %zu, by at most %d\n", differing, compared, largestDifference);
    std::printf("  (checksums %llx %llx)\n", static_cast<unsigned long long>(kit.checksum),
                static_cast<unsigned long long>(theirs.checksum));
    return 0;
}
