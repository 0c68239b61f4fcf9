/*
 * Writes H.264 pictures and mono 16-bit sound into an MP4, Matroska or WAV file through FFmpeg's
 * muxers. MediaWriter::open creates the streams and writes the header, after which pictures go
 * straight into packets, while sound collects in a buffer until it fills an AAC frame or a PCM
 * packet. Both kinds leave through writePacket, which shares one reusable packet and converts time
 * stamps to the stream's own units. finish must come last: it empties the sound buffer and the
 * encoder before it writes the trailer and closes the file. Errors come back as false or null with
 * a text in `error`.
 */
#include "tools/export/media_writer.h"

#include <algorithm>
#include <ctime>

#include "platform/h264dec/nal_units.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace halvera::exporter {
namespace {

// Units of the time stamps passed to writeVideo.
constexpr AVRational kMillisecond{1, 1000};
// One tick is one sample, so a running sample count serves directly as a time stamp.
constexpr AVRational kSoundTick{1, kSoundRate};
constexpr std::int64_t kAacBitRate = 32000;
// Only sets how PCM is cut up: 4096 samples are 8192 bytes, about half a second at 8000 Hz.
constexpr std::size_t kPcmPacketSamples = 4096;

// "2026-05-01T12:00:00.000000Z", as FFmpeg writes creation times.
std::string isoTime(std::uint32_t seconds) {
    // Widened to time_t because gmtime_r takes a pointer to one. The result is UTC, as the Z at
    // the end promises.
    const std::time_t time = seconds;
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[40] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &parts);
    return text;
}

std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Returns true on failure, and `error` is touched only then. Positive codes count as success,
// since FFmpeg calls may return them. Callers that have no code of their own pass AVERROR(ENOMEM)
// and write `failed(...), false` to set the text and return false in one statement.
bool failed(int code, const char* what, std::string& error) {
    if (code >= 0) return false;
    error = std::string(what) + ": " + ffmpegError(code);
    return true;
}

const char* formatName(Container container) {
    switch (container) {
        case Container::Mp4: return "mp4";
        case Container::Matroska: return "matroska";
        case Container::Wav: return "wav";
    }
    return "";
}

// avformat_free_context does not close the file, so that has to happen first. After finish, `pb`
// is already null and the close is skipped.
struct FormatContextDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Order of calls: openFile once, then writeVideo and writeSound in any mix, then finish.
// Destroying it without finish closes the file but writes no trailer.
class LibavWriter final : public MediaWriter {
public:
    // Streams have to exist before avformat_write_header, which fixes the set of streams and may
    // change their time bases. A failure at any step leaves the cleanup to the members' deleters.
    bool openFile(const std::string& path, Container container, const std::optional<VideoFormat>& video, bool sound,
                  std::uint32_t creationTime, std::string& error) {
        AVFormatContext* raw = nullptr;
        if (failed(avformat_alloc_output_context2(&raw, nullptr, formatName(container), nullptr), "output format", error))
            return false;
        format_.reset(raw);
        packet_.reset(av_packet_alloc());
        if (!packet_) return failed(AVERROR(ENOMEM), "packet", error), false;
        if (video && !addVideo(*video, error)) return false;
        if (sound && !(container == Container::Wav ? addPcm(error) : addAac(error))) return false;
        // The explicit protocol keeps FFmpeg from reading a path with a colon, such as "a:b.mp4",
        // as a protocol name followed by an address.
        const std::string url = "file:" + path;
        if (failed(avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot open the output", error)) return false;
        // The MP4 muxer opens the file again to move its index to the front.
        av_freep(&format_->url);
        // The context frees this string with FFmpeg's allocator, hence av_strdup.
        format_->url = av_strdup(url.c_str());
        if (format_->url == nullptr) return failed(AVERROR(ENOMEM), "output", error), false;
        // Zero means that the creation time is unknown.
        if (creationTime != 0 && container != Container::Wav)
            av_dict_set(&format_->metadata, "creation_time", isoTime(creationTime).c_str(), 0);
        AVDictionary* options = nullptr;
        if (container == Container::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
        const int result = avformat_write_header(format_.get(), &options);
        // avformat_write_header leaves the options it did not use in the dictionary, so it is
        // freed on success and failure alike.
        av_dict_free(&options);
        return !failed(result, "cannot write the output's header", error);
    }

    // Copies the unit, so the caller's buffer is free again on return. Needs a writer opened with
    // video, because `video_` is null otherwise. Show and decode times are separate since pictures
    // may be stored in another order than they are shown; decode times must not run backwards.
    bool writeVideo(std::span<const std::uint8_t> unit, std::int64_t showMs, std::int64_t decodeMs,
                    std::int64_t durationMs, bool keyFrame, std::string& error) override {
        if (failed(av_new_packet(packet_.get(), static_cast<int>(unit.size())), "packet", error)) return false;
        std::copy(unit.begin(), unit.end(), packet_->data);
        packet_->pts = showMs;
        packet_->dts = decodeMs;
        packet_->duration = durationMs;
        packet_->flags = keyFrame ? AV_PKT_FLAG_KEY : 0;
        return writePacket(video_, kMillisecond, error);
    }

    bool writeSound(std::span<const std::int16_t> samples, std::string& error) override {
        // Without a sound stream the samples are dropped and the call still succeeds, so callers
        // need not check.
        if (audio_ == nullptr) return true;
        pending_.insert(pending_.end(), samples.begin(), samples.end());
        return drainSound(false, error);
    }

    // Each step feeds the next: the last, possibly short, chunk goes to the encoder, a null frame
    // makes the encoder give up what it holds back, and only then may the trailer follow. The
    // close is checked too, because the last buffered bytes may fail to reach the disk there.
    bool finish(std::string& error) override {
        if (audio_ != nullptr && !drainSound(true, error)) return false;
        if (encoder_ && !encode(nullptr, error)) return false;
        if (failed(av_write_trailer(format_.get()), "cannot finish the output", error)) return false;
        if (failed(avio_closep(&format_->pb), "cannot close the output", error)) return false;
        return true;
    }

private:
    bool addVideo(const VideoFormat& video, std::string& error) {
        video_ = avformat_new_stream(format_.get(), nullptr);
        if (video_ == nullptr) return failed(AVERROR(ENOMEM), "video stream", error), false;
        AVCodecParameters* p = video_->codecpar;
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = AV_CODEC_ID_H264;
        p->width = video.width;
        p->height = video.height;
        p->format = AV_PIX_FMT_YUV420P;
        if (!video.parameterSets.empty()) {
            const std::size_t size = video.parameterSets.size();
            // Owned and freed by the codec parameters, so it must come from FFmpeg's allocator.
            // FFmpeg requires the zeroed padding behind the data, as its parsers may read past the
            // end; `extradata_size` leaves it out.
            p->extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (p->extradata == nullptr) return failed(AVERROR(ENOMEM), "video stream", error), false;
            std::copy(video.parameterSets.begin(), video.parameterSets.end(), p->extradata);
            p->extradata_size = static_cast<int>(size);
        }
        // A request only: the muxer may pick another unit when the header is written.
        video_->time_base = kMillisecond;
        return true;
    }

    bool addPcm(std::string& error) {
        audio_ = avformat_new_stream(format_.get(), nullptr);
        if (audio_ == nullptr) return failed(AVERROR(ENOMEM), "sound stream", error), false;
        AVCodecParameters* p = audio_->codecpar;
        p->codec_type = AVMEDIA_TYPE_AUDIO;
        p->codec_id = AV_CODEC_ID_PCM_S16LE;
        p->sample_rate = kSoundRate;
        av_channel_layout_default(&p->ch_layout, 1);
        p->bits_per_coded_sample = 16;
        // Bytes per sample over all channels: one channel of 16 bits.
        p->block_align = 2;
        p->bit_rate = kSoundRate * 16;
        audio_->time_base = kSoundTick;
        return true;
    }

    // The order matters: flags and format are set before avcodec_open2, while the stream's
    // parameters and `frame_size` can be read only after it.
    bool addAac(std::string& error) {
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (codec == nullptr) return failed(AVERROR_ENCODER_NOT_FOUND, "FFmpeg's AAC encoder", error), false;
        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_) return failed(AVERROR(ENOMEM), "AAC encoder", error), false;
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->sample_rate = kSoundRate;
        av_channel_layout_default(&encoder_->ch_layout, 1);
        encoder_->bit_rate = kAacBitRate;
        encoder_->time_base = kSoundTick;
        // Such containers keep the codec's setup data once in their header instead of in each
        // packet. With this flag the encoder puts it into its extradata, which is then copied to
        // the stream.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (failed(avcodec_open2(encoder_.get(), codec, nullptr), "AAC encoder", error)) return false;
        audio_ = avformat_new_stream(format_.get(), nullptr);
        if (audio_ == nullptr) return failed(AVERROR(ENOMEM), "sound stream", error), false;
        if (failed(avcodec_parameters_from_context(audio_->codecpar, encoder_.get()), "sound stream", error))
            return false;
        audio_->time_base = kSoundTick;
        frame_.reset(av_frame_alloc());
        if (!frame_) return failed(AVERROR(ENOMEM), "sound frame", error), false;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = kSoundRate;
        av_channel_layout_default(&frame_->ch_layout, 1);
        frame_->nb_samples = encoder_->frame_size;
        // Allocates room for `nb_samples`, so a full encoder frame has to be set beforehand.
        return !failed(av_frame_get_buffer(frame_.get(), 0), "sound frame", error);
    }

    // Sends off the shared packet and leaves it blank for the next use. Reads `stream->time_base`
    // at each call because the header may have changed it: with a millisecond base, a sound stamp
    // of 1024 ticks at 8000 Hz becomes 128. The muxer may hold packets back to interleave the
    // streams by decode time.
    bool writePacket(AVStream* stream, AVRational from, std::string& error) {
        packet_->stream_index = stream->index;
        av_packet_rescale_ts(packet_.get(), from, stream->time_base);
        const int result = av_interleaved_write_frame(format_.get(), packet_.get());
        av_packet_unref(packet_.get());
        return !failed(result, "cannot write to the output", error);
    }

    // Hands whole frames of pending samples on: to the encoder, or straight
    // into PCM packets. `all`: the rest as well.
    bool drainSound(bool all, std::string& error) {
        // The AAC encoder takes frames of a fixed size, and only the last may be shorter. With
        // 1024 samples a frame and 2500 pending, two frames go out and 452 samples wait; with
        // `all` they follow as a third, short frame.
        const std::size_t chunk = encoder_ ? static_cast<std::size_t>(encoder_->frame_size) : kPcmPacketSamples;
        std::size_t used = 0;
        while (pending_.size() - used >= chunk || (all && used < pending_.size())) {
            const std::size_t count = std::min(chunk, pending_.size() - used);
            const std::int16_t* samples = pending_.data() + used;
            if (encoder_ ? !encodeSamples(samples, count, error) : !writePcm(samples, count, error)) return false;
            used += count;
        }
        // Erased once after the loop, so the remainder is moved a single time however many chunks
        // went out.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }

    bool writePcm(const std::int16_t* samples, std::size_t count, std::string& error) {
        if (failed(av_new_packet(packet_.get(), static_cast<int>(count * 2)), "packet", error)) return false;
        // Written byte by byte because the stream is declared little-endian whatever the host is:
        // -2 becomes 0xFFFE and is stored as FE FF.
        for (std::size_t i = 0; i < count; ++i) {
            const auto value = static_cast<std::uint16_t>(samples[i]);
            packet_->data[2 * i] = static_cast<std::uint8_t>(value);
            packet_->data[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        // Sound time is nothing but the count of samples written, starting at 0. A gap in the
        // recording therefore has to arrive as silent samples, or the later sound moves forward.
        packet_->pts = packet_->dts = samplesDone_;
        packet_->duration = static_cast<std::int64_t>(count);
        packet_->flags = AV_PKT_FLAG_KEY;
        samplesDone_ += static_cast<std::int64_t>(count);
        return writePacket(audio_, kSoundTick, error);
    }

    bool encodeSamples(const std::int16_t* samples, std::size_t count, std::string& error) {
        // The encoder may still hold a reference to the previous frame's buffer. This gives the
        // frame a buffer of its own in that case, so the new samples do not overwrite the old.
        if (failed(av_frame_make_writable(frame_.get()), "sound frame", error)) return false;
        auto* plane = reinterpret_cast<float*>(frame_->data[0]);
        // Scales to the float range the encoder expects: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        for (std::size_t i = 0; i < count; ++i) plane[i] = static_cast<float>(samples[i]) / 32768.0f;
        frame_->nb_samples = static_cast<int>(count);
        frame_->pts = samplesDone_;
        samplesDone_ += static_cast<std::int64_t>(count);
        return encode(frame_.get(), error);
    }

    // A null frame tells the encoder that the input has ended; no frame may be sent after it.
    bool encode(const AVFrame* frame, std::string& error) {
        if (failed(avcodec_send_frame(encoder_.get(), frame), "AAC encoding", error)) return false;
        for (;;) {
            const int result = avcodec_receive_packet(encoder_.get(), packet_.get());
            // One frame can yield no packet or several. EAGAIN means that the encoder wants more
            // input, EOF that it has been emptied; both end the loop normally.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (failed(result, "AAC encoding", error)) return false;
            if (!writePacket(audio_, encoder_->time_base, error)) return false;
        }
    }

    std::unique_ptr<AVFormatContext, FormatContextDeleter> format_;
    // Set only for AAC. A null encoder with a non-null `audio_` is what marks the PCM path.
    std::unique_ptr<AVCodecContext, CodecContextDeleter> encoder_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    // Both streams belong to `format_` and are not freed here; null means the output has no such
    // stream.
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    // Samples not yet handed on. After a successful drain without `all`, less than one chunk
    // remains.
    std::vector<std::int16_t> pending_;
    std::int64_t samplesDone_ = 0;
};

}  // namespace

// For WAV the video format is dropped, so no video stream is made. On failure the result is null
// and the file is closed, but a file already created at `path` is not removed.
std::unique_ptr<MediaWriter> MediaWriter::open(const std::string& path, Container container,
                                               const std::optional<VideoFormat>& video, bool sound,
                                               std::uint32_t creationTime, std::string& error) {
    auto writer = std::make_unique<LibavWriter>();
    if (!writer->openFile(path, container, container == Container::Wav ? std::nullopt : video, sound, creationTime,
                          error))
        return nullptr;
    return writer;
}

// Picks the sequence and picture parameter sets out of a unit and puts a four-byte start code
// before each, in their original order: a unit of SPS, PPS and picture yields 00 00 00 01 SPS 00
// 00 00 01 PPS. Repeated sets are kept. The result is empty when there are none, and addVideo then
// sets no extradata.
std::vector<std::uint8_t> parameterSetsOf(std::span<const std::uint8_t> unit) {
    using h264dec::NalUnitType;
    std::vector<std::uint8_t> sets;
    for (const h264dec::NalUnit& nal : h264dec::findNalUnits(unit)) {
        const std::size_t begin = nal.payload;
        std::size_t end = nal.end;
        while (end > begin && unit[end - 1] == 0) --end;  // trailing zero bytes
        // Nothing was left but zeros. A real NAL unit cannot end in a zero byte, so the trimming
        // above takes only padding.
        if (end <= begin) continue;
        const NalUnitType type = h264dec::nalUnitType(unit, nal);
        if (type != NalUnitType::SequenceParameterSet && type != NalUnitType::PictureParameterSet) continue;
        sets.insert(sets.end(), {0, 0, 0, 1});
        sets.insert(sets.end(), unit.begin() + static_cast<std::ptrdiff_t>(begin),
                    unit.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return sets;
}

}  // namespace halvera::exporter
