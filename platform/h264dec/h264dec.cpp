// The H.264 decoder library over libavcodec. One access unit in, at most one
// picture out: frame threading is off and the decoder runs in low-delay
// mode, so for a stream without reordering unit n gives picture n.
//
// A unit that libavcodec reports as damaged (a decoding error, or a picture
// with concealed parts) gives no picture. Pictures that follow a damaged one
// still decode; the stream is whole again from the next key frame on.
#include "h264dec.h"

#include <cstring>
#include <memory>
#include <new>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "packed_picture.h"

namespace {

enum DecodeResult : std::int32_t {
    kPictureReady = 0,
    kNoPicture = 1,
    kDamagedUnit = 2,
    kUnsupportedPicture = 3,
    kBadArguments = -1,
};

constexpr std::uint32_t kMacroblockSize = 16;
// Pictures up to 4096 x 4096.
constexpr std::uint32_t kMaxMacroblocks = 256;

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

bool isPlanar420(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

bool isDamaged(const AVFrame& frame) {
    return (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0;
}

}  // namespace

struct H264Decoder {
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec;
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::vector<std::uint8_t> unitBuffer;  // the unit plus libavcodec's zeroed padding
    halvera::h264dec::PackedPicture picture;
    std::uint32_t widthInMacroblocks = 0;
    std::uint32_t heightInMacroblocks = 0;

    bool open() {
        const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!h264 || !frame || !packet) return false;
        codec.reset(avcodec_alloc_context3(h264));
        if (!codec) return false;
        codec->thread_count = 1;
        codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
        return avcodec_open2(codec.get(), h264, nullptr) == 0;
    }

    bool fitsAttributes(const AVFrame& decoded) const {
        return static_cast<std::uint32_t>(decoded.width) / kMacroblockSize == widthInMacroblocks &&
               static_cast<std::uint32_t>(decoded.height) / kMacroblockSize == heightInMacroblocks;
    }

    std::int32_t decode(const std::uint8_t* unit, std::uint32_t length, DecodedPicture& out) {
        unitBuffer.resize(std::size_t{length} + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(unitBuffer.data(), unit, length);
        std::memset(unitBuffer.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        packet->data = unitBuffer.data();
        packet->size = static_cast<int>(length);

        std::int32_t result = avcodec_send_packet(codec.get(), packet.get()) == 0 ? kNoPicture : kDamagedUnit;
        // At most one picture comes out per unit; take whatever is there so
        // that nothing is left behind in the decoder.
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            if (isDamaged(*frame)) result = kDamagedUnit;
            else if (result != kDamagedUnit) result = takePicture(out) ? kPictureReady : kUnsupportedPicture;
            av_frame_unref(frame.get());
        }
        return result;
    }

private:
    bool takePicture(DecodedPicture& out) {
        if (!isPlanar420(frame->format) || !fitsAttributes(*frame)) return false;
        picture.pack(*frame);
        out.y = picture.luma();
        out.cb = picture.cb();
        out.cr = picture.cr();
        out.width = static_cast<std::uint32_t>(frame->width);
        out.height = static_cast<std::uint32_t>(frame->height);
        return true;
    }
};

extern "C" {

H264DecHandle H264DecCreate(const DecoderAttributes* attributes) {
    if (!attributes || attributes->words[2] > kMaxMacroblocks || attributes->words[3] > kMaxMacroblocks)
        return nullptr;
    try {
        auto decoder = std::make_unique<H264Decoder>();
        if (!decoder->open()) return nullptr;
        decoder->widthInMacroblocks = attributes->words[2];
        decoder->heightInMacroblocks = attributes->words[3];
        // Room for any picture of the given macroblock size, whatever its
        // exact width and height within the last macroblock.
        decoder->picture.reserve((decoder->widthInMacroblocks + 1) * kMacroblockSize,
                                 (decoder->heightInMacroblocks + 1) * kMacroblockSize);
        return decoder.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t H264DecAU(H264DecHandle decoder, const uint8_t* unit, uint32_t length, int64_t /*timestamp*/,
                  DecodedPicture* picture, uint32_t /*flags*/) {
    if (!decoder || !unit || length == 0 || !picture) return kBadArguments;
    try {
        return decoder->decode(unit, length, *picture);
    } catch (const std::bad_alloc&) {
        return kBadArguments;
    }
}

int32_t H264DecImageEnhance(H264DecHandle decoder, DecodedPicture* picture, uint32_t /*strength*/) {
    // The pictures are shown as decoded: the planes stay where they are.
    return decoder && picture ? 0 : kBadArguments;
}

void H264DecDestroy(H264DecHandle decoder) { delete decoder; }

}  // extern "C"
