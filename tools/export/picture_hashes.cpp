/*
 * Decodes video and gives each picture an MD5, along two paths whose results can be compared. One
 * reads a finished file, takes its first video stream and also works out the times and header of a
 * framemd5 listing; the other is fed H.264 access units one at a time while they are being
 * exported. Both open their decoder and hash their pictures through the same code, so a change
 * there affects both sides alike. A decoder holds pictures back, so each path must drain it after
 * the last packet or the final hashes are missing.
 */
#include "tools/export/picture_hashes.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/common/digests.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace halvera::exporter {
namespace {

using tools::Digest;

// FFmpeg's closing functions take the address of a pointer and set it to null; in these deleters
// that is the by-value parameter, so the owner's pointer is not touched.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct DecoderCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Decoder = std::unique_ptr<AVCodecContext, DecoderCloser>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Opens a decoder as the ffmpeg program does: its defaults, with as many
// threads as the machine has.
Decoder openDecoder(const AVCodecParameters* parameters, AVRational packetTimeBase, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        error = "no decoder for " + std::string(avcodec_get_name(parameters->codec_id));
        return nullptr;
    }
    Decoder decoder(avcodec_alloc_context3(codec));
    // Copies the parameters, extradata included, into the decoder, so the caller keeps ownership
    // of `parameters` and may free them afterwards.
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
        error = "cannot set up the decoder";
        return nullptr;
    }
    decoder->pkt_timebase = packetTimeBase;
    AVDictionary* options = nullptr;
    // avcodec_open2 replaces the dictionary with the entries it did not use, so it has to be freed
    // after the call whether or not opening succeeded.
    av_dict_set(&options, "threads", "auto", 0);
    const int opened = avcodec_open2(decoder.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = "cannot open the decoder: " + ffmpegError(opened);
        return nullptr;
    }
    return decoder;
}

// Hashes pictures as the ffmpeg program's framemd5 does: each picture's
// planes packed without padding. The program fixes its output's size and
// format on the first picture; a picture of another size (a recording
// whose picture size changes) is scaled to it first, bicubic, as the scale
// filter that the program then puts in does.
class PictureHasher {
public:
    PictureHasher() = default;
    // The scaler and the scaled frame are raw pointers owned by this object; a copy would free
    // them a second time.
    PictureHasher(const PictureHasher&) = delete;
    PictureHasher& operator=(const PictureHasher&) = delete;
    ~PictureHasher() {
        sws_freeContext(scaler_);
        av_frame_free(&scaled_);
    }

    // The MD5 of the picture; `size` gets its byte count.
    std::string hash(const AVFrame* frame, int& size) {
        // A width of 0 means that no picture has come yet. The first one fixes size and format for
        // the object's whole life, so each run of pictures needs its own hasher.
        if (width_ == 0) {
            width_ = frame->width;
            height_ = frame->height;
            format_ = static_cast<AVPixelFormat>(frame->format);
        }
        const AVFrame* picture = frame;
        if (frame->width != width_ || frame->height != height_ || frame->format != format_) picture = scale(frame);
        // The alignment of 1 means rows without padding: a 1920x1080 picture in yuv420p takes 1920
        // * 1080 * 3 / 2 = 3110400 bytes.
        size = picture != nullptr ? av_image_get_buffer_size(format_, width_, height_, 1) : 0;
        // When scaling fails, the result is the hash of no bytes, with size 0, so the picture
        // still keeps its place in the list.
        if (size <= 0) return digest_.hex();
        packed_.resize(static_cast<std::size_t>(size));
        // A decoded frame's rows may be wider in memory than the picture; copying by linesize
        // leaves those extra bytes out, as they would make equal pictures hash differently.
        av_image_copy_to_buffer(packed_.data(), size, picture->data, picture->linesize, format_, width_, height_, 1);
        digest_.add(packed_);
        // One digest serves all pictures, so this counts on hex() leaving it empty for the next.
        return digest_.hex();
    }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    const AVFrame* scale(const AVFrame* frame) {
        // Returns the same context while the input's size and format stay the same, and otherwise
        // frees it and makes another, which is why the result must be stored back.
        scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       width_, height_, format_, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (scaler_ == nullptr) return nullptr;
        // The target never changes after the first picture, so one frame serves every call. Its
        // contents last only until the next call.
        if (scaled_ == nullptr) {
            scaled_ = av_frame_alloc();
            scaled_->width = width_;
            scaled_->height = height_;
            scaled_->format = format_;
            if (av_frame_get_buffer(scaled_, 0) < 0) return nullptr;
        }
        sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, scaled_->data, scaled_->linesize);
        return scaled_;
    }

    int width_ = 0;
    int height_ = 0;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    SwsContext* scaler_ = nullptr;
    AVFrame* scaled_ = nullptr;
    Digest digest_{Digest::Kind::Md5};
    std::vector<std::uint8_t> packed_;
};

// Where the ffmpeg program puts a picture stamped `pts` (in `from`) on the
// time base `to`: scaled with extra precision, nudged off exact halves and
// rounded to the nearest tick.
std::int64_t ffmpegTick(std::int64_t pts, AVRational from, AVRational to) {
    // Keeps the enlarged denominator within an int: 25 is shifted by the full 16 bits, 90000 by 13
    // to 737280000.
    const int extraBits = std::clamp(29 - av_log2(static_cast<unsigned>(to.den)), 0, 16);
    AVRational fine = to;
    fine.den <<= extraBits;
    double tick = static_cast<double>(av_rescale_q(pts, from, fine));
    tick /= static_cast<double>(1 << extraBits);
    // The nudge moves halves away from zero, where llrint by default would go to the even
    // neighbour. 20 ms on a time base of 1/25 is 32768 fine steps, or 0.5 tick; with the nudge it
    // becomes 1 instead of 0.
    tick += (tick > 0 ? 1.0 : -1.0) / static_cast<double>(1 << 17);
    return std::llrint(tick);
}

// Hashes access units without giving the decoder any times. The hashes are listed in the order the
// decoder puts pictures out, which is the order of showing and, with reordered pictures, not the
// order in which the units were added.
class AnnexBHasher final : public UnitPictureHasher {
public:
    explicit AnnexBHasher(Decoder decoder) : decoder_(std::move(decoder)), frame_(av_frame_alloc()), packet_(av_packet_alloc()) {}

    void add(std::span<const std::uint8_t> unit) override {
        // The packet gets its own copy with the padding FFmpeg's decoders require, so the caller
        // may reuse `unit` as soon as add() returns.
        if (av_new_packet(packet_.get(), static_cast<int>(unit.size())) < 0) return;
        std::memcpy(packet_->data, unit.data(), unit.size());
        avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        // Taking out every finished picture after each unit keeps the decoder ready to accept the
        // next one.
        receive();
    }

    void finish() override {
        // A null packet tells the decoder that the stream has ended, and it gives out the pictures
        // it still holds. It accepts no units after that, so this comes last.
        avcodec_send_packet(decoder_.get(), nullptr);
        receive();
    }

private:
    void receive() {
        int size = 0;
        // Ends both when the decoder wants more input and when it is fully drained.
        while (avcodec_receive_frame(decoder_.get(), frame_.get()) >= 0) {
            md5s_.push_back(pictures_.hash(frame_.get(), size));
            av_frame_unref(frame_.get());
        }
    }

    Decoder decoder_;
    Frame frame_;
    Packet packet_;
    PictureHasher pictures_;
};

}  // namespace

std::string pictureLineText(const PictureLine& line) {
    // The numbers at their longest take 82 characters with their separators, so they fit; the hash
    // is appended outside the buffer.
    char text[128] = {};
    std::snprintf(text, sizeof text, "0, %10" PRId64 ", %10" PRId64 ", %8" PRId64 ", %8d, ", line.dts, line.pts,
                  line.duration, line.size);
    return text + line.md5;
}

std::string FrameMd5::text() const {
    // The header brings its own final line break, so the picture lines can follow directly.
    std::string all = header;
    for (const PictureLine& line : pictures) all += pictureLineText(line) + "\n";
    return all;
}

// Returns nothing, with `error` set, when the file cannot be opened, holds no video, has no usable
// decoder or `stop` says to end. `stop` may be empty.
std::optional<FrameMd5> frameMd5Of(const std::string& path, std::string& error, const std::function<bool()>& stop) {
    AVFormatContext* opened = nullptr;
    if (const int result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); result < 0) {
        error = "cannot open " + path + ": " + ffmpegError(result);
        return std::nullopt;
    }
    // Ownership starts only here, since avformat_open_input frees the context itself when it
    // fails.
    const std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        error = "cannot read the streams of " + path;
        return std::nullopt;
    }
    int first = -1;
    for (unsigned i = 0; i < input->nb_streams && first < 0; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) first = static_cast<int>(i);
    if (first < 0) {
        error = path + " holds no video";
        return std::nullopt;
    }
    AVStream* stream = input->streams[first];
    // Packets of the other streams, such as sound, are of no use here, so the demuxer is told to
    // drop them.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != first) input->streams[i]->discard = AVDISCARD_ALL;
    Decoder decoder = openDecoder(stream->codecpar, stream->time_base, error);
    if (!decoder) return std::nullopt;

    // The time base: the inverse of the frame rate the ffmpeg program
    // guesses (25 when it finds none), reduced.
    AVRational rate = av_guess_frame_rate(input.get(), stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    AVRational timeBase = av_inv_q(rate);
    av_reduce(&timeBase.num, &timeBase.den, timeBase.num, timeBase.den, INT32_MAX);
    // The program moves every input time by the file's start.
    const std::int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
    // From microseconds to the stream's units: a file that starts at 80000 µs, with a stream time
    // base of 1/1000, gets a shift of -80, so a picture stamped 80 lands on 0.
    const std::int64_t shift = av_rescale_q(-start, AV_TIME_BASE_Q, stream->time_base);

    FrameMd5 result;
    const Frame frame(av_frame_alloc());
    const Packet packet(av_packet_alloc());
    PictureHasher pictures;
    std::optional<std::int64_t> lastDts;
    AVRational aspect{0, 1};
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // The header carries the first picture's aspect ratio; 0/1 stands for unknown.
            if (result.pictures.empty())
                aspect = frame->sample_aspect_ratio.den != 0 ? frame->sample_aspect_ratio : AVRational{0, 1};
            PictureLine line;
            line.md5 = pictures.hash(frame.get(), line.size);
            const std::int64_t best = frame->best_effort_timestamp;
            const std::int64_t pts = best == AV_NOPTS_VALUE ? (lastDts ? *lastDts + 1 : 0) : best + shift;
            line.seconds = best == AV_NOPTS_VALUE ? 0 : double(pts) * av_q2d(stream->time_base);
            // Decoded pictures are no longer reordered, so both times are the same.
            line.pts = line.dts = ffmpegTick(pts, stream->time_base, timeBase);
            // The muxer never lets a time go back.
            if (lastDts && line.dts < *lastDts) line.pts = line.dts = *lastDts;
            // Equal times are allowed: after a picture at 7, one that works out at 6 is also
            // written as 7, and the next is measured against that 7.
            lastDts = line.dts;
            result.pictures.push_back(std::move(line));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Asked once per packet, so a long file can be given up midway; the owners above release
        // everything on return.
        if (stop && stop()) {
            error = "stopped";
            return std::nullopt;
        }
        if (packet->stream_index == first) {
            avcodec_send_packet(decoder.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();

    // Can be written only now, because the dimensions and the aspect ratio come from the first
    // decoded picture.
    char header[512] = {};
    const unsigned version = avformat_version();
    std::snprintf(header, sizeof header,
                  "#format: frame checksums\n#version: 2\n#hash: MD5\n#software: Lavf%u.%u.%u\n#tb 0: %d/%d\n"
                  "#media_type 0: video\n#codec_id 0: rawvideo\n#dimensions 0: %dx%d\n#sar 0: %d/%d\n"
                  "#stream#, dts,        pts, duration,     size, hash\n",
                  version >> 16, (version >> 8) & 0xff, version & 0xff, timeBase.num, timeBase.den, pictures.width(),
                  pictures.height(),
                  aspect.num, aspect.den);
    result.header = header;
    return result;
}

std::unique_ptr<UnitPictureHasher> UnitPictureHasher::create(const std::vector<std::uint8_t>& parameterSets,
                                                             std::string& error) {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_H264;
    if (!parameterSets.empty()) {
        // The buffer must come from FFmpeg's allocator, because avcodec_parameters_free releases
        // it, and needs zeroed padding behind the data, because decoders may read past the end.
        parameters->extradata = static_cast<std::uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(parameters->extradata, parameterSets.data(), parameterSets.size());
        parameters->extradata_size = static_cast<int>(parameterSets.size());
    }
    Decoder decoder = openDecoder(parameters, AVRational{1, 1000}, error);
    // Freed before the result is tested, so that neither outcome leaks it.
    avcodec_parameters_free(&parameters);
    if (!decoder) return nullptr;
    return std::make_unique<AnnexBHasher>(std::move(decoder));
}

}  // namespace halvera::exporter
