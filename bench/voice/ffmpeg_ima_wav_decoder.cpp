/*
 * Runs FFmpeg's IMA ADPCM decoder over blocks held in memory, one block per call. The constructor
 * opens the codec and fills the shared buffer; each decode then points a packet into that buffer
 * and receives one frame. Context, packet and frame are reused, so a block's samples must be used
 * before the next decode.
 */
#include "bench/voice/ffmpeg_ima_wav_decoder.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

FfmpegImaWavDecoder::FfmpegImaWavDecoder(std::span<const std::uint8_t> blocks, int blockAlign)
    : blockAlign_(blockAlign), blockCount_(blocks.size() / static_cast<std::size_t>(blockAlign)) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    if (codec == nullptr) throw std::runtime_error("no adpcm_ima_wav decoder");
    context_ = avcodec_alloc_context3(codec);
    context_->sample_rate = 8000;
    av_channel_layout_default(&context_->ch_layout, 1);
    context_->block_align = blockAlign;
    context_->bits_per_coded_sample = 4;
    if (avcodec_open2(context_, codec, nullptr) < 0) throw std::runtime_error("cannot open adpcm_ima_wav");
    // With one channel, planar and interleaved 16-bit samples lie the same way in data[0], so
    // either format will do.
    if (context_->sample_fmt != AV_SAMPLE_FMT_S16P && context_->sample_fmt != AV_SAMPLE_FMT_S16)
        throw std::runtime_error("unexpected sample format");

    blocks_ = av_buffer_alloc(blocks.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(blocks_->data, blocks.data(), blocks.size());
    // FFmpeg's readers may run past the end of the input, so the padding must exist and be zeroed.
    std::memset(blocks_->data + blocks.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
}

FfmpegImaWavDecoder::~FfmpegImaWavDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    av_buffer_unref(&blocks_);
    avcodec_free_context(&context_);
}

std::span<const std::int16_t> FfmpegImaWavDecoder::decodeBlock(std::size_t index) {
    packet_->buf = av_buffer_ref(blocks_);
    packet_->data = blocks_->data + index * static_cast<std::size_t>(blockAlign_);
    packet_->size = blockAlign_;
    const int sent = avcodec_send_packet(context_, packet_);
    // Drops only the packet's reference, also when sending failed; blocks_ keeps the data alive.
    av_packet_unref(packet_);
    if (sent < 0 || avcodec_receive_frame(context_, frame_) < 0) throw std::runtime_error("adpcm_ima_wav failed");
    return {reinterpret_cast<const std::int16_t*>(frame_->data[0]), static_cast<std::size_t>(frame_->nb_samples)};
}
