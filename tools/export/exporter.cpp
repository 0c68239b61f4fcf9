#include "exporter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "container_messages.h"
#include "custommp4_inspect.h"
#include "media_writer.h"
#include "picture_order.h"
#include "sound_track.h"
#include "temporary_output.h"
#include "voice_codec.h"

namespace halvera::exporter {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kVideoBufferBytes = 4u << 20;
constexpr std::uint32_t kAudioBufferBytes = 4096;
// A frame's duration when the time to the next frame makes no sense.
constexpr std::int64_t kFallbackDurationMs = 40;
constexpr std::int64_t kLongestDurationMs = 10000;
// Where neither stream has a frame for longer than this, the time line is
// closed up: the frames after the gap follow those before it.
constexpr std::int64_t kLongestPauseMs = 10000;
// How far into the recording parameter sets are looked for when the first
// exported unit carries none.
constexpr std::uint32_t kParameterSetSearchFrames = 1000;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

struct Entry {
    std::uint32_t frame = 0;  // frame number over the recording
    std::uint32_t time = 0;   // time stamp, ms
    bool key = false;
    // On the output's time line, ms from the clip's start: when the frame is
    // decoded (for sound: placed) and when it is shown.
    std::int64_t decodeMs = 0;
    std::int64_t showMs = 0;
};

struct Index {
    std::vector<Entry> video;
    std::vector<Entry> audio;
    std::uint32_t unknownVideo = 0;  // frames in segments whose tables cannot be read
    std::uint32_t unknownAudio = 0;
};

Index readIndex(CustomMp4File* file) {
    Index index;
    std::uint32_t videoBefore = 0, audioBefore = 0;
    std::vector<custommp4::VideoIndexRecord> video;
    std::vector<custommp4::AudioIndexRecord> audio;
    const auto segments = custommp4::segmentViews(file);
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        if (custommp4::videoRecordsOf(file, s, video)) {
            for (std::uint32_t r = 0; r < video.size(); ++r)
                index.video.push_back({videoBefore + r, video[r].timeStamp, video[r].frameType == custommp4::kKeyFrameType});
        } else {
            index.unknownVideo += segments[s].videoCount;
        }
        if (custommp4::audioRecordsOf(file, s, audio)) {
            for (std::uint32_t r = 0; r < audio.size(); ++r) index.audio.push_back({audioBefore + r, audio[r].timeStamp, false});
        } else {
            index.unknownAudio += segments[s].audioCount;
        }
        videoBefore += segments[s].videoCount;
        audioBefore += segments[s].audioCount;
    }
    return index;
}

// The frames of the clip and the time that becomes its 0.
struct Clip {
    std::vector<Entry> video;
    std::vector<Entry> audio;
    std::uint32_t origin = 0;
    std::optional<std::int64_t> endMs;  // relative to the origin
    std::uint32_t leadingSkipped = 0;   // video frames before the first key frame
    bool startsOffKey = false;          // no key frame to start from
    std::int64_t lengthMs = 0;          // expected, for the progress
    std::uint32_t movedVideo = 0;       // video frames whose stamps step back
    std::uint32_t closedGaps = 0;
    std::int64_t closedMs = 0;
};

std::uint32_t toRecordingTime(std::uint32_t start, double seconds) {
    const double ms = std::clamp(std::floor(seconds * 1000.0 + 0.5), 0.0, 4294967295.0);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{start} + static_cast<std::uint64_t>(ms)));
}

bool planClip(const Index& index, std::uint32_t recordingStart, const ExportOptions& options, bool withVideo,
              Clip& clip, std::string& error) {
    const bool hasFrom = options.fromSeconds.has_value();
    const bool hasTo = options.toSeconds.has_value();
    const std::uint32_t from = hasFrom ? toRecordingTime(recordingStart, *options.fromSeconds) : 0;
    const std::uint32_t to = hasTo ? toRecordingTime(recordingStart, *options.toSeconds) : UINT32_MAX;

    if (withVideo) {
        const auto& video = index.video;
        if (hasFrom && from > video.back().time) {
            error = "--from lies after the last video frame (" + std::to_string((video.back().time - recordingStart) / 1000.0) + " s)";
            return false;
        }
        // The last key frame at or before --from; without --from, or with
        // none before it, the first key frame.
        std::optional<std::size_t> start;
        for (std::size_t i = 0; i < video.size(); ++i) {
            if (!video[i].key) continue;
            if (!start) start = i;
            if (hasFrom && video[i].time <= from && video[i].time >= video[*start].time) start = i;
        }
        if (!start) {
            clip.startsOffKey = true;
            start = 0;
        }
        if (!hasFrom) clip.leadingSkipped = static_cast<std::uint32_t>(*start);
        clip.origin = video[*start].time;
        // Sound before the first usable picture is kept: the clip then
        // starts with the sound.
        if (!hasFrom && !index.audio.empty()) clip.origin = std::min(clip.origin, index.audio.front().time);
        for (std::size_t i = *start; i < video.size(); ++i) {
            if (hasTo && video[i].time >= to) break;
            clip.video.push_back(video[i]);
        }
    } else {
        clip.origin = hasFrom ? from : index.audio.front().time;
    }
    if (hasTo) {
        if (to <= clip.origin || (withVideo && clip.video.empty())) {
            error = "nothing to export before --to";
            return false;
        }
        clip.endMs = std::int64_t{to} - clip.origin;
    }
    for (const Entry& e : index.audio) {
        if (e.time < clip.origin) continue;
        if (hasTo && e.time >= to) continue;
        clip.audio.push_back(e);
    }
    return true;
}

// Puts the clip's frames on the output's time line. Video whose stamps step
// back follows the frame before at the spacing the frames had; a gap where
// neither stream has frames for longer than kLongestPauseMs is closed, for
// both streams alike, so that picture and sound stay together.
void layTimeLine(Clip& clip) {
    std::int64_t offset = 0, step = kFallbackDurationMs;
    for (std::size_t i = 0; i < clip.video.size(); ++i) {
        Entry& e = clip.video[i];
        std::int64_t at = std::int64_t{e.time} - clip.origin + offset;
        if (i > 0) {
            const std::int64_t last = clip.video[i - 1].decodeMs;
            if (at <= last) {
                offset += last + step - at;
                at = last + step;
                ++clip.movedVideo;
            } else if (at - last <= kLongestDurationMs) {
                step = at - last;
            }
        }
        e.decodeMs = e.showMs = at;
    }
    for (Entry& e : clip.audio) e.decodeMs = e.showMs = std::int64_t{e.time} - clip.origin;

    std::vector<std::int64_t> times;
    times.reserve(clip.video.size() + clip.audio.size());
    for (const Entry& e : clip.video) times.push_back(e.decodeMs);
    for (const Entry& e : clip.audio) times.push_back(e.decodeMs);
    std::sort(times.begin(), times.end());
    // From each time on, how much earlier the frames go.
    std::vector<std::pair<std::int64_t, std::int64_t>> cuts;
    std::int64_t closed = 0;
    for (std::size_t k = 1; k < times.size(); ++k) {
        const std::int64_t pause = times[k] - times[k - 1];
        if (pause <= kLongestPauseMs) continue;
        closed += pause - kFallbackDurationMs;
        cuts.emplace_back(times[k], closed);
        clip.closedMs += pause - kFallbackDurationMs;
        ++clip.closedGaps;
    }
    const auto moved = [&cuts](std::int64_t t) {
        const auto after = std::upper_bound(cuts.begin(), cuts.end(), std::make_pair(t, INT64_MAX));
        return after == cuts.begin() ? t : t - std::prev(after)->second;
    };
    if (!cuts.empty()) {
        for (Entry& e : clip.video) e.decodeMs = e.showMs = moved(e.decodeMs);
        for (Entry& e : clip.audio) e.decodeMs = e.showMs = moved(e.decodeMs);
        if (clip.endMs) clip.endMs = moved(*clip.endMs);
    }

    std::int64_t last = 0;
    if (!clip.video.empty()) last = clip.video.back().decodeMs + kFallbackDurationMs;
    if (!clip.audio.empty()) last = std::max(last, clip.audio.back().decodeMs + kFallbackDurationMs);
    clip.lengthMs = clip.endMs ? std::min(*clip.endMs, last) : last;
}

std::optional<Container> containerFor(const fs::path& output) {
    std::string extension = output.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mp4") return Container::Mp4;
    if (extension == ".mkv") return Container::Matroska;
    if (extension == ".wav") return Container::Wav;
    return std::nullopt;
}

// An open recording, closed at the end of the export.
struct Recording {
    CustomMp4File* file = nullptr;
    ~Recording() {
        if (file != nullptr) custommp4_close(file);
    }
};

class Export {
public:
    Export(const ExportOptions& options, const ProgressSink& progress, std::ostream& messages)
        : options_(options), progress_(progress), messages_(messages) {}

    int run();

private:
    int fail(const std::string& text, int status = kExportFailed) {
        messages_ << "halvera-export: " << text << "\n";
        return status;
    }
    void warn(const std::string& text) { messages_ << "halvera-export: " << text << "\n"; }

    bool checkOutput();
    std::vector<std::uint8_t> findParameterSets();
    int writeClip(MediaWriter& writer);
    std::uint32_t readVideoFrame(const Entry& entry);
    // Presentation times and the picture size from the stream itself;
    // returns how many of the clip's video frames can be read.
    std::uint32_t orderPictures(const std::vector<std::uint8_t>& parameterSets, int& width, int& height);
    bool writeVideoFrame(MediaWriter& writer, std::size_t i, std::string& error);
    bool writeAudioFrame(MediaWriter& writer, std::size_t i, SoundTrack& sound, std::string& error);
    void reportProgress(bool last);
    void reportSkipped(const Index& index);

    const ExportOptions& options_;
    const ProgressSink& progress_;
    std::ostream& messages_;

    Container container_ = Container::Mp4;
    Recording recording_;
    Clip clip_;
    bool withVideo_ = false;
    bool withSound_ = false;
    std::vector<std::uint8_t> videoBuffer_;
    std::array<std::uint8_t, kAudioBufferBytes> audioBuffer_{};
    VoiceDecoderState voice_{};
    std::uint32_t videoWritten_ = 0;
    std::int64_t mediaMs_ = 0;
    Clock::time_point began_ = Clock::now();
    Clock::time_point lastProgress_{};

    std::uint32_t unreadableVideo_ = 0;
    std::uint32_t unreadableAudio_ = 0;
    std::uint32_t undecodableAudio_ = 0;
};

bool Export::checkOutput() {
    std::error_code ignored;
    const fs::path output(options_.output);
    const auto state = fs::status(output, ignored);
    if (fs::is_directory(state)) return fail(options_.output + " is a folder"), false;
    if (fs::is_symlink(fs::symlink_status(output, ignored)) && !fs::exists(state)) {
        // A link to nothing would take the export's name only at the end.
        if (!options_.force) return fail(options_.output + " exists (a symbolic link to nothing); --force replaces it"), false;
    } else if (fs::exists(state)) {
        if (fs::equivalent(output, options_.recording, ignored)) return fail("the output is the recording itself"), false;
        if (!options_.force) return fail(options_.output + " exists; --force replaces it"), false;
    }
    return true;
}

std::vector<std::uint8_t> Export::findParameterSets() {
    // The first exported unit normally carries them; else the nearest earlier
    // or later unit that does.
    std::vector<std::uint32_t> candidates{clip_.video.front().frame};
    const std::uint32_t total = custommp4_get_video_frame_count(recording_.file);
    for (std::uint32_t n = 0; n < std::min(total, kParameterSetSearchFrames); ++n) candidates.push_back(n);
    for (const std::uint32_t n : candidates) {
        custommp4::setNextVideoFrame(recording_.file, n);
        std::uint32_t time = 0, delta = 0;
        std::uint8_t type = 0;
        const std::uint32_t length = custommp4_read_video_frame(recording_.file, videoBuffer_.data(), kVideoBufferBytes,
                                                                &time, &delta, &type);
        auto sets = parameterSetsOf(std::span(videoBuffer_.data(), length));
        if (!sets.empty()) return sets;
    }
    return {};
}

std::uint32_t Export::readVideoFrame(const Entry& entry) {
    custommp4::setNextVideoFrame(recording_.file, entry.frame);
    std::uint32_t time = 0, delta = 0;
    std::uint8_t type = 0;
    return custommp4_read_video_frame(recording_.file, videoBuffer_.data(), kVideoBufferBytes, &time, &delta, &type);
}

std::uint32_t Export::orderPictures(const std::vector<std::uint8_t>& parameterSets, int& width, int& height) {
    PictureOrderParser parser(parameterSets);
    std::vector<UnitOrder> orders(clip_.video.size());
    std::uint32_t readable = 0;
    for (std::size_t i = 0; i < clip_.video.size(); ++i) {
        if (interruptRequested() != 0) break;
        const std::uint32_t length = readVideoFrame(clip_.video[i]);
        if (length == 0) continue;
        ++readable;
        orders[i] = parser.parse(std::span(videoBuffer_.data(), length));
        if (width == 0 && orders[i].width > 0 && orders[i].height > 0) {
            width = orders[i].width;
            height = orders[i].height;
        }
    }
    std::vector<std::int64_t> decode(clip_.video.size()), show(clip_.video.size());
    for (std::size_t i = 0; i < clip_.video.size(); ++i) decode[i] = clip_.video[i].decodeMs;
    reorderTimes(orders, decode, show);
    for (std::size_t i = 0; i < clip_.video.size(); ++i) {
        clip_.video[i].decodeMs = decode[i];
        clip_.video[i].showMs = show[i];
    }
    return readable;
}

bool Export::writeVideoFrame(MediaWriter& writer, std::size_t i, std::string& error) {
    const Entry& entry = clip_.video[i];
    const std::uint32_t length = readVideoFrame(entry);
    if (length == 0) {
        ++unreadableVideo_;
        return true;
    }
    std::int64_t duration = i + 1 < clip_.video.size() ? clip_.video[i + 1].decodeMs - entry.decodeMs : kFallbackDurationMs;
    if (duration <= 0 || duration > kLongestDurationMs) duration = kFallbackDurationMs;
    if (clip_.endMs) duration = std::clamp<std::int64_t>(*clip_.endMs - entry.showMs, 1, duration);
    mediaMs_ = std::max(mediaMs_, entry.showMs + duration);
    ++videoWritten_;
    return writer.writeVideo(std::span(videoBuffer_.data(), length), entry.showMs, entry.decodeMs, duration, entry.key,
                             error);
}

bool Export::writeAudioFrame(MediaWriter& writer, std::size_t i, SoundTrack& sound, std::string& error) {
    const Entry& entry = clip_.audio[i];
    custommp4::setNextAudioFrame(recording_.file, entry.frame);
    std::uint32_t time = 0, delta = 0;
    const std::uint32_t length =
        custommp4_read_audio_frame(recording_.file, audioBuffer_.data(), kAudioBufferBytes, &time, &delta);
    if (length == 0) {
        ++unreadableAudio_;
        return true;
    }
    VoiceFrame frame{};
    std::copy_n(audioBuffer_.begin(), std::min<std::size_t>(length, sizeof frame), reinterpret_cast<std::uint8_t*>(&frame));
    std::array<std::int16_t, VOICE_MAX_FRAME_SAMPLES> pcm{};
    std::int16_t count = 0;
    if (VOICE_DecodeFrame(&voice_, &frame, pcm.data(), &count) != VOICE_OK) {
        ++undecodableAudio_;
        return true;
    }
    const auto placed = sound.place(entry.decodeMs,
                                    std::span<const std::int16_t>(pcm.data(), static_cast<std::size_t>(count)));
    mediaMs_ = std::max(mediaMs_, sound.samplesPlaced() * 1000 / kSoundRate);
    return writer.writeSound(placed, error);
}

void Export::reportProgress(bool last) {
    if (!progress_) return;
    const auto now = Clock::now();
    if (!last && now - lastProgress_ < kProgressInterval) return;
    lastProgress_ = now;
    ExportProgress p;
    p.fraction = last ? 1.0 : clip_.lengthMs > 0 ? std::min(1.0, double(mediaMs_) / double(clip_.lengthMs)) : 0.0;
    p.mediaSeconds = double(mediaMs_) / 1000.0;
    p.wallSeconds = std::chrono::duration<double>(now - began_).count();
    progress_(p);
}

int Export::writeClip(MediaWriter& writer) {
    SoundTrack sound(clip_.endMs);
    const bool video = container_ != Container::Wav;
    std::size_t v = video ? 0 : clip_.video.size();
    std::size_t a = withSound_ ? 0 : clip_.audio.size();
    std::string error;
    while (v < clip_.video.size() || a < clip_.audio.size()) {
        if (const int signal = interruptRequested()) return fail("stopped; nothing was written", 128 + signal);
        const bool takeVideo = v < clip_.video.size() && (a >= clip_.audio.size() || clip_.video[v].decodeMs <= clip_.audio[a].decodeMs);
        const bool written = takeVideo ? writeVideoFrame(writer, v++, error) : writeAudioFrame(writer, a++, sound, error);
        if (!written) return fail(error);
        reportProgress(false);
    }
    if (!writer.finish(error)) return fail(error);
    if (video && videoWritten_ == 0) return fail("no video frame of the clip can be read; nothing was written");
    if (!video && sound.samplesPlaced() == 0) return fail("no sound of the clip can be read; nothing was written");
    reportProgress(true);
    if (sound.jumps() != 0)
        warn("followed on " + std::to_string(sound.jumps()) + " sound frames whose time stamps jump far ahead");
    return kExportDone;
}

void Export::reportSkipped(const Index& index) {
    const auto broken = custommp4::chainBreak(recording_.file);
    const auto header = custommp4::headerObjects(recording_.file);
    const auto accepted = custommp4::segmentViews(recording_.file).size();
    if (broken.reason != custommp4::ChainBreak::None)
        warn("skipped " + std::to_string(header.sect.segmentCount - accepted) + " of " +
             std::to_string(header.sect.segmentCount) + " segments after a break in the segment chain at offset " +
             std::to_string(broken.position));
    if (index.unknownVideo + index.unknownAudio != 0)
        warn("skipped " + std::to_string(index.unknownVideo) + " video and " + std::to_string(index.unknownAudio) +
             " sound frames whose index tables cannot be read");
    if (clip_.leadingSkipped != 0)
        warn("skipped " + std::to_string(clip_.leadingSkipped) + " video frames before the first key frame");
    if (clip_.startsOffKey) warn("the recording has no key frame; its first pictures may not decode");
    if (unreadableVideo_ != 0) warn("skipped " + std::to_string(unreadableVideo_) + " video frames that cannot be read");
    if (unreadableAudio_ != 0) warn("skipped " + std::to_string(unreadableAudio_) + " sound frames that cannot be read");
    if (undecodableAudio_ != 0) warn("skipped " + std::to_string(undecodableAudio_) + " sound frames that do not decode");
    if (clip_.movedVideo != 0)
        warn("moved " + std::to_string(clip_.movedVideo) +
             " video frames whose time stamps go back to follow the frame before, keeping their spacing");
    if (clip_.closedGaps != 0)
        warn("closed " + std::to_string(clip_.closedGaps) + " gaps in the time line (" +
             std::to_string(clip_.closedMs / 1000) + " s in all) in both picture and sound");
}

int Export::run() {
    const auto container = containerFor(options_.output);
    if (!container) return fail("the output must end in .mp4, .mkv or .wav", kExportUsage);
    container_ = *container;
    if (!checkOutput()) return kExportFailed;

    tools::ContainerMessages containerMessages;
    recording_.file = custommp4_open(options_.recording.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (recording_.file == nullptr) {
        const auto lines = containerMessages.finish();
        return fail("cannot read " + options_.recording + ": not a recording, or not readable" +
                    (lines.empty() ? std::string() : " (" + lines.front() + ")"));
    }
    const Index index = readIndex(recording_.file);
    withVideo_ = !index.video.empty();
    withSound_ = !index.audio.empty() && VOICE_DecReset(&voice_, VOICE_CODEC_IMA_ADPCM) == VOICE_OK;
    if (container_ != Container::Wav && !withVideo_) return fail(options_.recording + " holds no video to export");
    if (container_ == Container::Wav && !withSound_) return fail(options_.recording + " holds no sound to export");
    if (options_.fromSeconds && options_.toSeconds && *options_.toSeconds <= *options_.fromSeconds)
        return fail("--to must lie after --from", kExportUsage);

    const auto segments = custommp4::segmentViews(recording_.file);
    std::string error;
    if (!planClip(index, segments.front().startTime, options_, withVideo_, clip_, error)) return fail(error);

    if (container_ == Container::Wav && clip_.audio.empty()) return fail("the clip holds no sound to export");
    layTimeLine(clip_);
    videoBuffer_.resize(kVideoBufferBytes);
    std::optional<VideoFormat> format;
    if (container_ != Container::Wav) {
        auto parameterSets = findParameterSets();
        int width = 0, height = 0;
        const std::uint32_t readable = orderPictures(parameterSets, width, height);
        if (const int signal = interruptRequested()) return fail("stopped; nothing was written", 128 + signal);
        if (readable == 0) return fail("no video frame of the clip can be read; nothing was written");
        if (width == 0) {
            // The stream's own size wins; the header's is the fallback.
            width = custommp4_get_width(recording_.file);
            height = custommp4_get_height(recording_.file);
        }
        format = VideoFormat{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), std::move(parameterSets)};
        if (format->parameterSets.empty()) warn("found no H.264 parameter sets; players may not open the video");
    }
    auto temporary = TemporaryOutput::create(options_.output, error);
    if (!temporary) return fail(error);
    const auto header = custommp4::headerObjects(recording_.file);
    auto writer = MediaWriter::open(temporary->path(), container_, format, withSound_ && !clip_.audio.empty(),
                                    header.file.creationTime, error);
    if (!writer) return fail(options_.output + ": " + error);
    const int status = writeClip(*writer);
    writer.reset();
    if (status != kExportDone) return status;
    if (const int signal = interruptRequested()) return fail("stopped; nothing was written", 128 + signal);
    if (!temporary->commit(options_.force, error)) return fail(error);
    reportSkipped(index);
    return kExportDone;
}

}  // namespace

int exportRecording(const ExportOptions& options, const ProgressSink& progress, std::ostream& messages) {
    return Export(options, progress, messages).run();
}

}  // namespace halvera::exporter
