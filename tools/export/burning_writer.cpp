/*
 * Runs each video unit through decoder, time drawing and encoder, then hands the new packets to
 * the inner writer. Both codecs may hold pictures back, so one call can yield none or several;
 * what belongs to a picture waits in maps keyed by its show time, pending_ up to the decoder's
 * output and durations_ up to the encoder's. The output must be set before the first unit and the
 * clock before each unit. finish empties both codecs in turn before it finishes the inner writer.
 */
#include "tools/export/burning_writer.h"

#include <cstring>

#include "tools/export/export_report.h"
#include "tools/export/time_stamp_font.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace halvera::exporter {

// Goes into the report as text, so it has to be changed together with the options set in create.
const char* const BurningWriter::kEncoderSettings =
    "libx264 through libavcodec, CRF 16, preset veryfast, no B-frames, key frames where the recording has them";

namespace {

// Decoder, encoder and inner writer all count in milliseconds, so time stamps pass through without
// rescaling.
constexpr AVRational kMillisecond{1, 1000};

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct BurningWriter::Codecs {
    AVCodecContext* decoder = nullptr;
    AVCodecContext* encoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The FFmpeg free functions accept null, so a set left half built by a failed create is
    // released here as well.
    ~Codecs() {
        avcodec_free_context(&decoder);
        avcodec_free_context(&encoder);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
};

std::unique_ptr<BurningWriter> BurningWriter::create(int width, int height, const std::vector<std::uint8_t>& sourceSets,
                                                     std::string& error) {
    auto codecs = std::make_unique<Codecs>();
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr || x264 == nullptr) {
        error = "--burn-time needs libavcodec's H.264 decoder and its libx264 encoder";
        return nullptr;
    }
    codecs->decoder = avcodec_alloc_context3(h264);
    if (!sourceSets.empty()) {
        // The decoder may read past the end of the data, hence the zeroed padding. The context
        // owns this buffer and frees it, so it has to come from av_mallocz.
        codecs->decoder->extradata = static_cast<std::uint8_t*>(av_mallocz(sourceSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(codecs->decoder->extradata, sourceSets.data(), sourceSets.size());
        codecs->decoder->extradata_size = static_cast<int>(sourceSets.size());
    }
    codecs->decoder->pkt_timebase = kMillisecond;
    AVDictionary* decoderOptions = nullptr;
    av_dict_set(&decoderOptions, "threads", "auto", 0);
    int result = avcodec_open2(codecs->decoder, h264, &decoderOptions);
    av_dict_free(&decoderOptions);
    if (result < 0) {
        error = "cannot open the H.264 decoder: " + ffmpegError(result);
        return nullptr;
    }
    AVCodecContext* e = codecs->encoder = avcodec_alloc_context3(x264);
    e->width = width;
    e->height = height;
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    e->time_base = kMillisecond;
    e->max_b_frames = 0;
    // Puts the SPS and PPS into extradata when the encoder opens, which is where parameterSets
    // reads them.
    e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    e->thread_count = 0;
    av_opt_set(e->priv_data, "preset", "veryfast", 0);
    av_opt_set(e->priv_data, "crf", "16", 0);
    av_opt_set(e->priv_data, "forced-idr", "1", 0);
    av_opt_set(e->priv_data, "annexb", "1", 0);
    if ((result = avcodec_open2(e, x264, nullptr)) < 0) {
        error = "cannot open the libx264 encoder: " + ffmpegError(result);
        return nullptr;
    }
    codecs->packet = av_packet_alloc();
    codecs->frame = av_frame_alloc();
    return std::unique_ptr<BurningWriter>(new BurningWriter(std::move(codecs)));
}

BurningWriter::BurningWriter(std::unique_ptr<Codecs> codecs) : codecs_(std::move(codecs)) {}
// Defined here because the unique_ptr needs the complete Codecs type to delete it.
BurningWriter::~BurningWriter() = default;

std::vector<std::uint8_t> BurningWriter::parameterSets() const {
    const AVCodecContext* e = codecs_->encoder;
    return {e->extradata, e->extradata + e->extradata_size};
}

bool BurningWriter::writeVideo(std::span<const std::uint8_t> unit, std::int64_t showMs, std::int64_t /*decodeMs*/,
                               std::int64_t durationMs, bool /*keyFrame*/, std::string& error) {
    // Units come in decoding order, but the map sorts them by show time. The decoder may return
    // the picture some calls later, when clockMs_ already belongs to another unit.
    pending_[showMs] = {clockMs_, durationMs};
    AVPacket* packet = codecs_->packet;
    if (av_new_packet(packet, static_cast<int>(unit.size())) < 0) return error = "out of memory", false;
    std::memcpy(packet->data, unit.data(), unit.size());
    packet->pts = showMs;
    avcodec_send_packet(codecs_->decoder, packet);
    // The same packet receives the encoder's output in sendPackets, so it must be emptied before
    // drain.
    av_packet_unref(packet);
    return drain(false, error);
}

// Takes the decoded pictures, draws their times and encodes them.
bool BurningWriter::drain(bool flushing, std::string& error) {
    AVFrame* frame = codecs_->frame;
    AVCodecContext* e = codecs_->encoder;
    while (avcodec_receive_frame(codecs_->decoder, frame) >= 0) {
        // The encoder was opened for one size and format, so a change within the recording ends
        // the export with an error.
        if (frame->width != e->width || frame->height != e->height || frame->format != AV_PIX_FMT_YUV420P) {
            av_frame_unref(frame);
            return error = "--burn-time needs pictures of one size (" + std::to_string(e->width) + "x" +
                           std::to_string(e->height) + ", 4:2:0)",
                   false;
        }
        // The decoder may still predict later pictures from this buffer; drawing into it without a
        // copy of its own would spread the digits into them.
        if (av_frame_make_writable(frame) < 0) return error = "out of memory", false;
        std::int64_t pts = frame->best_effort_timestamp;
        auto shown = pending_.find(pts);
        // A time the map does not know falls back to the earliest waiting entry; with none
        // waiting, the picture is dropped.
        if (shown == pending_.end()) shown = pending_.begin();
        if (shown == pending_.end()) {
            av_frame_unref(frame);
            continue;
        }
        pts = shown->first;
        const Shown facts = shown->second;
        // Earlier entries go too, as pictures come out in show order. With 40, 80 and 120 waiting,
        // picture 80 also removes 40, whose unit gave no picture.
        pending_.erase(pending_.begin(), std::next(shown));
        drawTimeStamp({frame->data[0], frame->linesize[0], frame->data[1], frame->data[2], frame->linesize[1], frame->width,
                       frame->height},
                      clockText(facts.clockMs / 1000, facts.clockMs % 1000));
        const bool key = frame->key_frame != 0;
        frame->pts = pts;
        frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        durations_[pts] = facts.durationMs;
        const int sent = avcodec_send_frame(e, frame);
        av_frame_unref(frame);
        if (sent < 0) return error = "cannot encode a picture: " + ffmpegError(sent), false;
        if (!sendPackets(error)) return false;
    }
    if (flushing) {
        // A null frame tells the encoder that no more follow, so it releases the pictures it still
        // holds.
        avcodec_send_frame(e, nullptr);
        return sendPackets(error);
    }
    return true;
}

bool BurningWriter::sendPackets(std::string& error) {
    AVPacket* packet = codecs_->packet;
    while (avcodec_receive_packet(codecs_->encoder, packet) >= 0) {
        // Used when no duration is stored under the packet's time.
        std::int64_t duration = 40;
        if (const auto d = durations_.find(packet->pts); d != durations_.end()) {
            duration = d->second;
            durations_.erase(d);
        }
        const bool written = inner_->writeVideo(std::span(packet->data, static_cast<std::size_t>(packet->size)), packet->pts,
                                                packet->dts, duration, (packet->flags & AV_PKT_FLAG_KEY) != 0, error);
        // The inner writer's span points into this packet, so it is valid only during the call
        // above.
        av_packet_unref(packet);
        if (!written) return false;
    }
    return true;
}

bool BurningWriter::writeSound(std::span<const std::int16_t> samples, std::string& error) {
    return inner_->writeSound(samples, error);
}

bool BurningWriter::finish(std::string& error) {
    // A null packet makes the decoder give out its delayed pictures; no unit can follow it.
    avcodec_send_packet(codecs_->decoder, nullptr);
    if (!drain(true, error)) return false;
    return inner_->finish(error);
}

}  // namespace halvera::exporter
