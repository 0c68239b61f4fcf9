// The H.264 decoder library over libavcodec. One access unit in, at most one
// picture out: frame threading is off and the decoder runs in low-delay
// mode, so for a stream without reordering unit n gives picture n. A stream
// with B-frames makes libavcodec hold pictures back until their turn to be
// shown; the end of the stream drains them with libavcodec's own flush (an
// empty packet).
//
// Each unit's stamp travels with it as the packet's pts, so every picture
// comes back with the stamp of the unit it was coded in. The pictures, in
// their shown order, take the stamps still waiting for a picture in rising
// order: for a stream stored in decode order that is each picture's place
// on the time line.
//
// A unit that libavcodec reports as damaged (a decoding error, or a picture
// with concealed parts) gives no picture. Pictures that follow a damaged one
// still decode; the stream is whole again from the next key frame on.
#include "platform/h264dec/h264dec.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "platform/h264dec/packed_picture.h"

namespace {

enum DecodeResult : std::int32_t {
    PictureReady = 0,
    NoPicture = 1,
    DamagedUnit = 2,
    UnsupportedPicture = 3,
    BadArguments = -1,
};

constexpr std::uint32_t kMacroblockSize = H264DEC_MACROBLOCK_SIZE;
// Pictures up to 4096 x 4096.
constexpr std::uint32_t kMaxMacroblocks = 256;
// Stamps kept for units that gave no picture yet. A decoder holds at most 16
// pictures; units that never give one (before the first key frame, refused
// ones) are forgotten once this many wait.
constexpr std::size_t kMaxWaitingStamps = 64;
// Room for most units without growing (a 1080p key frame at camera bit rates).
constexpr std::size_t kSmallestUnitBuffer = 512 * 1024;

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct BufferDeleter {
    void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
};

bool isPlanar420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// libavcodec's colour space numbers are the matrix codes of ITU-T H.273.
std::uint8_t matrixCoefficientsOf(const AVFrame& frame) {
    const int code = frame.colorspace;
    return code >= 0 && code <= UINT8_MAX ? static_cast<std::uint8_t>(code)
                                          : static_cast<std::uint8_t>(AVCOL_SPC_UNSPECIFIED);
}

// A full-range stream comes out as a JPEG-range frame, and in the older
// JPEG pixel format.
bool isFullRange(const AVFrame& frame) {
    return frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P;
}

bool isKeyPicture(const AVFrame& frame) {
#ifdef AV_FRAME_FLAG_KEY
    return (frame.flags & AV_FRAME_FLAG_KEY) != 0;
#else
    return frame.key_frame != 0;
#endif
}

bool isDamaged(const AVFrame& frame) {
    return (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0;
}

}  // namespace

struct H264Decoder {
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    // The picture given last, when the planes are given as decoded.
    std::unique_ptr<AVFrame, FrameDeleter> shown{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    // The unit plus libavcodec's zeroed padding, handed over by reference:
    // an ordinary buffer would be copied by libavcodec into one allocated
    // for every unit. Written again once libavcodec has let it go.
    std::unique_ptr<AVBufferRef, BufferDeleter> unitBuffer;
    halvera::h264dec::PackedPicture picture;
    std::uint32_t widthInMacroblocks = 0;
    std::uint32_t heightInMacroblocks = 0;
    bool followsSize = false;  // pictures of any size are given, with their own size
    bool planesAsDecoded = false;  // the planes stay in libavcodec's frame, with its pitches

    bool open() {
        const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!h264 || !frame || !shown || !packet) return false;
        codec.reset(avcodec_alloc_context3(h264));
        if (!codec) return false;
        codec->thread_count = 1;
        codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // A damaged parameter set can declare a picture of gigabytes, which
        // libavcodec would allocate before any picture came out to be
        // refused: it refuses the set itself beyond the largest picture
        // taken.
        codec->max_pixels = std::int64_t{kMaxMacroblocks * kMacroblockSize} * (kMaxMacroblocks * kMacroblockSize);
        return avcodec_open2(codec.get(), h264, nullptr) == 0;
    }

    bool fitsAttributes(const AVFrame& decoded) const {
        const auto width = static_cast<std::uint32_t>(decoded.width);
        const auto height = static_cast<std::uint32_t>(decoded.height);
        if (followsSize)
            return width >= 2 && height >= 2 && width <= kMaxMacroblocks * kMacroblockSize &&
                   height <= kMaxMacroblocks * kMacroblockSize;
        return width / kMacroblockSize == widthInMacroblocks && height / kMacroblockSize == heightInMacroblocks;
    }

    std::int32_t decode(const std::uint8_t* unit, std::uint32_t length, std::int64_t timestamp,
                        DecodedPicture& out) {
        if (draining) reset();
        if (!holdUnit(std::size_t{length} + AV_INPUT_BUFFER_PADDING_SIZE)) return DamagedUnit;
        std::memcpy(unitBuffer->data, unit, length);
        std::memset(unitBuffer->data + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        packet->buf = av_buffer_ref(unitBuffer.get());
        if (!packet->buf) return DamagedUnit;
        packet->data = unitBuffer->data;
        packet->size = static_cast<int>(length);
        packet->pts = timestamp;

        std::int32_t result = DamagedUnit;
        const bool sent = avcodec_send_packet(codec.get(), packet.get()) == 0;
        av_packet_unref(packet.get());
        if (sent) {
            result = NoPicture;
            waitingStamps.push_back(timestamp);
            if (waitingStamps.size() > kMaxWaitingStamps) waitingStamps.pop_front();
        }
        // At most one picture comes out per unit; take whatever is there so
        // that nothing is left behind in the decoder.
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const std::int64_t shownAt = takeShownTime();
            if (isDamaged(*frame)) result = DamagedUnit;
            else if (result != DamagedUnit) result = takePicture(out, shownAt) ? PictureReady : UnsupportedPicture;
            av_frame_unref(frame.get());
        }
        return result;
    }

    std::int32_t drain(DecodedPicture& out) {
        if (!draining) {
            if (waitingStamps.empty()) return NoPicture;  // nothing held back
            if (avcodec_send_packet(codec.get(), nullptr) != 0) {
                reset();
                return NoPicture;
            }
            draining = true;
        }
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const std::int64_t shownAt = takeShownTime();
            const bool taken = !isDamaged(*frame) && takePicture(out, shownAt);
            av_frame_unref(frame.get());
            if (taken) return PictureReady;
        }
        reset();  // drained to the end: ready for a new stream
        return NoPicture;
    }

    void reset() {
        avcodec_flush_buffers(codec.get());
        waitingStamps.clear();
        draining = false;
    }

private:
    // A unit buffer of at least `bytes` that nobody else holds.
    bool holdUnit(std::size_t bytes) {
        if (unitBuffer && av_buffer_is_writable(unitBuffer.get()) && unitBuffer->size >= bytes) return true;
        std::size_t capacity = unitBuffer ? unitBuffer->size : 0;
        capacity = std::max({bytes, capacity, kSmallestUnitBuffer});
        unitBuffer.reset(av_buffer_alloc(capacity));
        return unitBuffer != nullptr;
    }

    static std::int64_t codedStampOf(const AVFrame& decoded) {
        return decoded.pts != AV_NOPTS_VALUE ? decoded.pts : decoded.best_effort_timestamp;
    }

    // The time of the picture in `frame`: the smallest stamp still waiting.
    // A key picture is shown after everything sent before its unit, so the
    // stamps of earlier units still waiting belong to units that gave no
    // picture (before the first key frame, damaged ones): they are dropped.
    std::int64_t takeShownTime() {
        const std::int64_t coded = codedStampOf(*frame);
        if (isKeyPicture(*frame)) {
            const auto own = std::find(waitingStamps.begin(), waitingStamps.end(), coded);
            if (own != waitingStamps.end()) waitingStamps.erase(waitingStamps.begin(), own);
        }
        if (waitingStamps.empty()) return coded;
        const auto earliest = std::min_element(waitingStamps.begin(), waitingStamps.end());
        const std::int64_t shownAt = *earliest;
        waitingStamps.erase(earliest);
        return shownAt;
    }

    bool takePicture(DecodedPicture& out, std::int64_t shownAt) {
        if (!isPlanar420(frame->format) || !fitsAttributes(*frame)) return false;
        if (planesAsDecoded) {
            av_frame_unref(shown.get());
            if (av_frame_ref(shown.get(), frame.get()) != 0) return false;
            out.y = shown->data[0];
            out.cb = shown->data[1];
            out.cr = shown->data[2];
            out.y_pitch = shown->linesize[0];
            out.chroma_pitch = shown->linesize[1];
            out.frame = shown.get();
        } else {
            picture.pack(*frame);
            out.y = picture.luma();
            out.cb = picture.cb();
            out.cr = picture.cr();
            out.y_pitch = frame->width;
            out.chroma_pitch = frame->width / 2;
            out.frame = nullptr;
        }
        const bool aspectKnown = frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0;
        out.sample_aspect_num = aspectKnown ? static_cast<std::uint32_t>(frame->sample_aspect_ratio.num) : 1;
        out.sample_aspect_den = aspectKnown ? static_cast<std::uint32_t>(frame->sample_aspect_ratio.den) : 1;
        out.width = static_cast<std::uint32_t>(frame->width);
        out.height = static_cast<std::uint32_t>(frame->height);
        out.timestamp = shownAt;
        out.unit_timestamp = codedStampOf(*frame);
        out.matrix_coefficients = matrixCoefficientsOf(*frame);
        out.full_range = isFullRange(*frame) ? 1 : 0;
        return true;
    }

    // Stamps of the units sent whose picture has not come out, in the order sent.
    std::deque<std::int64_t> waitingStamps;
    bool draining = false;
};

extern "C" {

DecoderAttributes H264DecAttributesForMacroblocks(uint32_t width_in_macroblocks, uint32_t height_in_macroblocks) {
    DecoderAttributes attributes{};
    attributes.words[H264DEC_WORD_RESERVED] = 0;
    attributes.words[H264DEC_WORD_WIDTH_IN_MACROBLOCKS] = width_in_macroblocks;
    attributes.words[H264DEC_WORD_HEIGHT_IN_MACROBLOCKS] = height_in_macroblocks;
    attributes.words[H264DEC_WORD_MACROBLOCK_SIZE] = H264DEC_MACROBLOCK_SIZE;
    attributes.words[H264DEC_WORD_FIXED_MARK] = H264DEC_FIXED_MARK;
    return attributes;
}

DecoderAttributes H264DecAttributesForSize(uint32_t width, uint32_t height) {
    return H264DecAttributesForMacroblocks(width / kMacroblockSize, height / kMacroblockSize);
}

DecoderAttributes H264DecAttributesFollowingSize(uint32_t width, uint32_t height) {
    DecoderAttributes attributes = H264DecAttributesForSize(width, height);
    attributes.words[H264DEC_WORD_FOLLOWS_SIZE] = 1;
    return attributes;
}

DecoderAttributes H264DecAttributesWithPlanesAsDecoded(DecoderAttributes attributes) {
    attributes.words[H264DEC_WORD_PLANES_AS_DECODED] = 1;
    return attributes;
}

H264DecHandle H264DecCreate(const DecoderAttributes* attributes) {
    if (!attributes) return nullptr;
    const std::uint32_t widthInMacroblocks = attributes->words[H264DEC_WORD_WIDTH_IN_MACROBLOCKS];
    const std::uint32_t heightInMacroblocks = attributes->words[H264DEC_WORD_HEIGHT_IN_MACROBLOCKS];
    if (widthInMacroblocks > kMaxMacroblocks || heightInMacroblocks > kMaxMacroblocks) return nullptr;
    try {
        auto decoder = std::make_unique<H264Decoder>();
        if (!decoder->open()) return nullptr;
        decoder->widthInMacroblocks = widthInMacroblocks;
        decoder->heightInMacroblocks = heightInMacroblocks;
        decoder->followsSize = attributes->words[H264DEC_WORD_FOLLOWS_SIZE] == 1;
        decoder->planesAsDecoded = attributes->words[H264DEC_WORD_PLANES_AS_DECODED] == 1;
        if (decoder->planesAsDecoded) return decoder.release();
        // Room for any picture of the given macroblock size, whatever its
        // exact width and height within the last macroblock.
        decoder->picture.reserve((decoder->widthInMacroblocks + 1) * kMacroblockSize,
                                 (decoder->heightInMacroblocks + 1) * kMacroblockSize);
        return decoder.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t H264DecAU(H264DecHandle decoder, const uint8_t* unit, uint32_t length, int64_t timestamp,
                  DecodedPicture* picture, uint32_t /*flags*/) {
    if (!decoder || !unit || length == 0 || !picture) return BadArguments;
    try {
        return decoder->decode(unit, length, timestamp, *picture);
    } catch (const std::bad_alloc&) {
        return BadArguments;
    }
}

int32_t H264DecImageEnhance(H264DecHandle decoder, DecodedPicture* picture, uint32_t /*strength*/) {
    // The pictures are shown as decoded: the planes stay where they are.
    return decoder && picture ? 0 : BadArguments;
}

int32_t H264DecDrain(H264DecHandle decoder, DecodedPicture* picture) {
    if (!decoder || !picture) return BadArguments;
    try {
        return decoder->drain(*picture);
    } catch (const std::bad_alloc&) {
        return BadArguments;
    }
}

void H264DecReset(H264DecHandle decoder) {
    if (decoder) decoder->reset();
}

void H264DecDestroy(H264DecHandle decoder) { delete decoder; }

}  // extern "C"
