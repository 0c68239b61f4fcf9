// FFmpeg's adpcm_ima_wav decoder over one-channel IMA ADPCM blocks, for
// comparison with the voice-codec kit.
#pragma once

#include <cstdint>
#include <span>

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class FfmpegImaWavDecoder {
public:
    // `blocks` holds equal blocks of `blockAlign` bytes back to back; it is
    // copied once into a reference-counted buffer that every packet shares.
    FfmpegImaWavDecoder(std::span<const std::uint8_t> blocks, int blockAlign);
    ~FfmpegImaWavDecoder();
    FfmpegImaWavDecoder(const FfmpegImaWavDecoder&) = delete;
    FfmpegImaWavDecoder& operator=(const FfmpegImaWavDecoder&) = delete;

    // Decodes block `index`; `visit` receives its samples.
    template <typename Visit>
    void decode(std::size_t index, Visit&& visit) {
        const std::span<const std::int16_t> samples = decodeBlock(index);
        visit(samples);
    }

    std::size_t blockCount() const { return blockCount_; }

private:
    std::span<const std::int16_t> decodeBlock(std::size_t index);

    AVCodecContext* context_ = nullptr;
    AVBufferRef* blocks_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int blockAlign_;
    std::size_t blockCount_;
};
