/*
 * Exports one or more recordings, whole or cut, to an MP4, Matroska or WAV file, with evidence
 * reports on request. Export::run checks the options, turns them into cuts and prepares a Source
 * for each, which opens the recording, picks its frames and works out their times. Once all are
 * prepared they are laid one after another, then written in turn through a chain of writers into a
 * temporary file. That file gets its final name only after it is finished and, for a report, has
 * been read back and compared with the source. Methods return an exit status, and the first
 * failure ends the run.
 */
#include "tools/export/exporter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "container/custommp4_inspect.h"
#include "container/custommp4_outline.h"
#include "platform/h264dec/picture_order.h"
#include "platform/voice/voice_codec.h"
#include "tools/common/digests.h"
#include "tools/export/burning_writer.h"
#include "tools/export/clock_range.h"
#include "tools/export/evidence_files.h"
#include "tools/export/export_report.h"
#include "tools/export/hashing_writer.h"
#include "tools/export/media_writer.h"
#include "tools/export/picture_hashes.h"
#include "tools/export/sound_track.h"
#include "tools/export/temporary_output.h"
#include "tools/common/container_messages.h"
#include "tools/common/recording_input.h"
#include "tools/common/time_line_gaps.h"

namespace halvera::exporter {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using h264dec::PictureOrderParser;
using h264dec::reorderTimes;
using h264dec::UnitOrder;

constexpr std::uint32_t kAudioBufferBytes = 4096;
// A frame's duration when the time to the next frame makes no sense.
constexpr std::int64_t kFallbackDurationMs = 40;
// A longer time to the next frame is not believed: writeVideoFrame then uses the fallback
// duration, and layTimeLine does not take it as the spacing of the frames.
constexpr std::int64_t kLongestDurationMs = 10000;
// Where neither stream has a frame for longer than this, the time line is
// closed up: the frames after the gap follow those before it (the probe
// lists the same gaps).
using tools::kLongestPauseMs;
// How far into the recording parameter sets are looked for when the first
// exported unit carries none.
constexpr std::uint32_t kParameterSetSearchFrames = 1000;
// The shortest time between two progress reports; the last report of an export, and the first of
// the check, do not wait for it.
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

// What readIndex finds in a recording: an entry for each frame whose index table can be read, and
// only a count of the others.
struct Index {
    std::vector<Entry> video;
    std::vector<Entry> audio;
    std::uint32_t unknownVideo = 0;  // frames in segments whose tables cannot be read
    std::uint32_t unknownAudio = 0;
    // Bytes of the longest video frame that lies within the file; a frame
    // that claims more cannot be read whole and is given no room.
    std::uint32_t longestVideo = 0;
};

// Collects the frames of the recording segment by segment. Frame numbers run on over the whole
// recording, as that is how setNextVideoFrame and setNextAudioFrame are later asked for a frame.
Index readIndex(CustomMp4File* file) {
    Index index;
    std::uint32_t videoBefore = 0, audioBefore = 0;
    std::vector<custommp4::VideoIndexRecord> video;
    std::vector<custommp4::AudioIndexRecord> audio;
    const auto segments = custommp4::segmentViews(file);
    for (std::uint32_t s = 0; s < segments.size(); ++s) {
        if (custommp4::videoRecordsOf(file, s, video)) {
            for (std::uint32_t r = 0; r < video.size(); ++r) {
                index.video.push_back({videoBefore + r, video[r].timeStamp, video[r].frameType == custommp4::kKeyFrameType});
                if (custommp4::rangeFitsInFile(file, video[r].payloadPosition, video[r].payloadLength))
                    index.longestVideo = std::max(index.longestVideo, video[r].payloadLength);
            }
        } else {
            // Frames without a readable table get no entry, only a count for the report.
            index.unknownVideo += segments[s].videoCount;
        }
        if (custommp4::audioRecordsOf(file, s, audio)) {
            for (std::uint32_t r = 0; r < audio.size(); ++r) index.audio.push_back({audioBefore + r, audio[r].timeStamp, false});
        } else {
            index.unknownAudio += segments[s].audioCount;
        }
        // Counted on even when the tables could not be read, so later frames keep their numbers:
        // after an unreadable segment of 50 frames at the start, the next one begins at 50.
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

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Milliseconds as seconds with three decimals: "2.000".
std::string secondsText(std::int64_t ms) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.3f", double(ms) / 1000.0);
    return text;
}

// Turns seconds into the recording into a stamp, rounded to the nearest millisecond: with a start
// of 5000, 0.0406 s gives 5041. The clamp keeps the conversion to an integer in range, and the sum
// is made in 64 bits and capped, so a bound far past the end stays the latest stamp and does not
// wrap.
std::uint32_t toRecordingTime(std::uint32_t start, double seconds) {
    const double ms = std::clamp(std::floor(seconds * 1000.0 + 0.5), 0.0, 4294967295.0);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{start} + static_cast<std::uint64_t>(ms)));
}

// Chooses the frames between the bounds and the stamp that becomes the clip's 0. The caller must
// have checked that the stream it starts from, video with `withVideo` and sound without, has at
// least one frame, since front() and back() are used unasked. False leaves the reason in `error`.
bool planClip(const Index& index, std::uint32_t recordingStart, const RecordingCut& cut, bool withVideo, Clip& clip,
              std::string& error) {
    const bool hasFrom = cut.fromSeconds.has_value();
    const bool hasTo = cut.toSeconds.has_value();
    // Missing bounds become the lowest and highest stamps; the tests below still ask hasFrom and
    // hasTo, so a frame stamped UINT32_MAX is not cut off when there is no end.
    const std::uint32_t from = hasFrom ? toRecordingTime(recordingStart, *cut.fromSeconds) : 0;
    const std::uint32_t to = hasTo ? toRecordingTime(recordingStart, *cut.toSeconds) : UINT32_MAX;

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
            // Decoding can only begin at a key frame, so the clip may start before the time asked
            // for: with key frames at 0, 2000 and 4000 ms and a start of 3000, it begins at 2000.
            if (hasFrom && video[i].time <= from && video[i].time >= video[*start].time) start = i;
        }
        // With no key frame at all the clip starts at the first frame, and reportSkipped warns
        // that its pictures may not decode.
        if (!start) {
            clip.startsOffKey = true;
            start = 0;
        }
        // With a start given, the frames before it were left out by request and do not count as
        // skipped.
        if (!hasFrom) clip.leadingSkipped = static_cast<std::uint32_t>(*start);
        clip.origin = video[*start].time;
        // Sound before the first usable picture is kept: the clip then
        // starts with the sound.
        if (!hasFrom && !index.audio.empty()) clip.origin = std::min(clip.origin, index.audio.front().time);
        // The end is exclusive, and the first frame that reaches it stops the loop, as later
        // frames may need the ones left out to decode.
        for (std::size_t i = *start; i < video.size(); ++i) {
            if (hasTo && video[i].time >= to) break;
            clip.video.push_back(video[i]);
        }
    } else {
        // Without pictures there is no key frame to go back to, so the sound starts right at the
        // time asked for.
        clip.origin = hasFrom ? from : index.audio.front().time;
    }
    if (hasTo) {
        // Tested before endMs is worked out, so the end of a clip is always above 0.
        if (to <= clip.origin || (withVideo && clip.video.empty())) {
            error = "nothing to export before --to";
            return false;
        }
        clip.endMs = std::int64_t{to} - clip.origin;
    }
    for (const Entry& e : index.audio) {
        // Sound from before the origin is dropped. When the clip went back to a key frame, sound
        // from that frame on is kept, so both streams begin together.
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
    // `offset` is what earlier steps back have added to all later frames, and `step` the last
    // believable spacing. Stamps 0, 40, 80, 20, 60 become 0, 40, 80, 120, 160: at 20 the offset
    // grows by 80 + 40 - 20 = 100, and 60 then lands on 160.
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
                // A jump beyond the limit is kept as it is but not remembered as the spacing, or
                // the next step back would be moved by that much.
                step = at - last;
            }
        }
        e.decodeMs = e.showMs = at;
    }
    for (Entry& e : clip.audio) e.decodeMs = e.showMs = std::int64_t{e.time} - clip.origin;

    // Both streams are merged and sorted, so a silence while pictures go on, or the reverse, is no
    // gap; only a time when both rest counts.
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
        // A closed gap keeps one fallback duration of 40 ms. A pause from 100 to 60100 ms, when
        // over the limit, adds 59960, and the frame at 60100 moves to 140. The sum runs on, as a
        // later frame moves by all the gaps before it.
        closed += pause - kFallbackDurationMs;
        cuts.emplace_back(times[k], closed);
        clip.closedMs += pause - kFallbackDurationMs;
        ++clip.closedGaps;
    }
    // Finds the last cut at or before `t`. The INT64_MAX in the search key puts a cut that starts
    // exactly at `t` before it, so the first frame after a gap moves as well.
    const auto moved = [&cuts](std::int64_t t) {
        const auto after = std::upper_bound(cuts.begin(), cuts.end(), std::make_pair(t, INT64_MAX));
        return after == cuts.begin() ? t : t - std::prev(after)->second;
    };
    if (!cuts.empty()) {
        for (Entry& e : clip.video) e.decodeMs = e.showMs = moved(e.decodeMs);
        for (Entry& e : clip.audio) e.decodeMs = e.showMs = moved(e.decodeMs);
        // The end has to move with the frames, or the clip would still be as long as before its
        // gaps were closed.
        if (clip.endMs) clip.endMs = moved(*clip.endMs);
    }

    std::int64_t last = 0;
    // The last frame's own duration is not known, so the fallback is added; an end that was asked
    // for caps the sum.
    if (!clip.video.empty()) last = clip.video.back().decodeMs + kFallbackDurationMs;
    if (!clip.audio.empty()) last = std::max(last, clip.audio.back().decodeMs + kFallbackDurationMs);
    clip.lengthMs = clip.endMs ? std::min(*clip.endMs, last) : last;
}

// The ending of the file name alone picks the container, in upper or lower case. Any other ending
// gives nothing, which run() turns into a usage error.
std::optional<Container> containerFor(const fs::path& output) {
    std::string extension = output.extension().string();
    // Taken as unsigned char because tolower is undefined for negative values, which bytes outside
    // ASCII can be.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mp4") return Container::Mp4;
    if (extension == ".mkv") return Container::Matroska;
    if (extension == ".wav") return Container::Wav;
    return std::nullopt;
}

// An open recording, closed at the end of the export.
struct Recording {
    // Null until the recording is opened. Copying is ruled out, since two owners would close the
    // same file twice.
    CustomMp4File* file = nullptr;
    Recording() = default;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording() {
        if (file != nullptr) custommp4_close(file);
    }
};

// Where an export's messages go, and what all its recordings share.
struct Shared {
    // A reference to the caller's options, which must outlive the export.
    const ExportOptions& options;
    std::ostream& messages;
    Container container = Container::Mp4;
    // With --burn-time: told each picture's time of day.
    BurningWriter* burner = nullptr;
    // Holds the longest video frame of the recordings opened so far.
    std::vector<std::uint8_t> videoBuffer{};
    // One buffer serves all sources, as does the video one; each read overwrites the last frame,
    // so a frame must be used up before the next is read.
    std::array<std::uint8_t, kAudioBufferBytes> audioBuffer{};

    // Prints the message and hands back the status, so that a failing step can be a single return
    // statement.
    int fail(const std::string& text, int status = kExportFailed) const {
        messages << "halvera-export: " << text << "\n";
        return status;
    }
    void warn(const std::string& text) const { messages << "halvera-export: " << text << "\n"; }
    void makeRoomForVideoFrame(std::size_t bytes) {
        // Only grows, so the room made for one recording stays large enough when another with
        // shorter frames is opened after it.
        if (bytes > videoBuffer.size()) videoBuffer.resize(bytes);
    }
};

// One recording of the export: its clip, laid on the output's time line
// from `offsetMs` on.
class Source {
public:
    // Only stores its arguments. prepare() must succeed before the other methods mean anything,
    // then `offsetMs` is set, and write() comes last.
    Source(Shared& shared, std::string path, RecordingCut cut)
        : shared_(shared), path_(std::move(path)), cut_(std::move(cut)) {}

    // Opens the recording and plans its clip; in a join its messages are
    // headed by its name. Returns an exit status.
    int prepare(bool joined);
    // The frames in time order, with the sound laid on `sound`.
    int write(MediaWriter& writer, SoundTrack& sound, const std::function<void(std::int64_t)>& progress);
    // Tells of everything left out or moved. The counts of unreadable and undecodable frames grow
    // during write(), so it must be called after that.
    void reportSkipped() const;
    // What the report says of this recording (all but its size and hash).
    SourceFacts facts() const;

    const std::string& path() const { return path_; }
    std::uint32_t creationTime() const { return creationTime_; }
    // The recorder's clock at the clip's 0, and at its first exported frame
    // (a picture, or the sound in a WAV).
    std::int64_t originClockMs() const { return clockAt(clip_.origin); }
    // For the video containers this is the first picture even when the clip's 0 lies earlier at a
    // sound frame.
    std::int64_t firstFrameClockMs() const;
    const std::optional<VideoFormat>& format() const { return format_; }
    bool hasSound() const { return withSound_ && !clip_.audio.empty(); }
    std::int64_t lengthMs() const { return clip_.lengthMs; }
    std::optional<std::int64_t> endMs() const { return clip_.endMs; }
    // Where the clip's last frame lies, relative to its 0.
    std::int64_t lastFrameMs() const;
    // How far its first decode time lies before its 0 (B-frames).
    std::int64_t reorderDelayMs() const { return reorderDelayMs_; }
    std::uint32_t videoWritten() const { return videoWritten_; }
    // Set by Export::layOut after all sources are prepared, and added to every time handed to the
    // writer.
    std::int64_t offsetMs = 0;

private:
    std::vector<std::uint8_t> findParameterSets();
    std::uint32_t readVideoFrame(const Entry& entry);
    // Presentation times and the picture size from the stream itself;
    // returns how many of the clip's video frames can be read.
    std::uint32_t orderPictures(const std::vector<std::uint8_t>& parameterSets, int& width, int& height);
    // Both writers return false only when the export must stop; a frame that cannot be read or
    // decoded is counted and passed over with true.
    bool writeVideoFrame(MediaWriter& writer, std::size_t i, std::string& error);
    bool writeAudioFrame(MediaWriter& writer, std::size_t i, SoundTrack& sound, std::string& error);
    void warn(const std::string& text) const { shared_.warn(prefix_ + text); }
    std::int64_t clockAt(std::uint32_t stamp) const {
        // Stamps need not begin at 0, so the first segment's start is taken off: a creation time
        // of 100 s, a start of 5000 and a stamp of 7500 give 102500 ms. The moment comes from the
        // original stamp, so closing gaps on the output's time line does not change it.
        return std::int64_t{creationTime_} * 1000 + (std::int64_t{stamp} - startStamp_);
    }
    std::uint32_t videoCapacity() const { return static_cast<std::uint32_t>(shared_.videoBuffer.size()); }

    Shared& shared_;
    std::string path_;
    std::string prefix_;
    RecordingCut cut_;
    Recording recording_;
    Index index_;
    Clip clip_;
    std::uint32_t creationTime_ = 0;
    std::uint32_t startStamp_ = 0;  // the first segment's start
    std::int64_t reorderDelayMs_ = 0;
    // Stays empty for a WAV output, which is how run() knows there are no pictures to burn into or
    // to hash.
    std::optional<VideoFormat> format_;
    bool withVideo_ = false;
    bool withSound_ = false;
    // The decoder's state, reset once in prepare() and handed to each decoding call after that, so
    // sound frames must be decoded in order.
    VoiceDecoderState voice_{};
    std::uint32_t videoWritten_ = 0;
    // Where the stream's picture size changes, as its parameter sets say.
    struct SizeChange {
        // An index into clip_.video, not a frame number of the recording.
        std::size_t clipFrame = 0;
        int width = 0;
        int height = 0;
    };
    std::vector<SizeChange> sizeChanges_;
    std::uint32_t unreadableVideo_ = 0;
    std::uint32_t unreadableAudio_ = 0;
    std::uint32_t undecodableAudio_ = 0;
};

// Reads units one after another until one carries H.264 parameter sets. The clip must hold at
// least one video frame; planClip sees to that. An empty result is no error: prepare() only warns.
std::vector<std::uint8_t> Source::findParameterSets() {
    // The first exported unit normally carries them; else the nearest earlier
    // or later unit that does.
    std::vector<std::uint32_t> candidates{clip_.video.front().frame};
    const std::uint32_t total = custommp4_get_video_frame_count(recording_.file);
    // The search goes from the start of the recording and gives up after the limit, so a long
    // recording without any sets is not read to its end.
    for (std::uint32_t n = 0; n < std::min(total, kParameterSetSearchFrames); ++n) candidates.push_back(n);
    for (const std::uint32_t n : candidates) {
        custommp4::setNextVideoFrame(recording_.file, n);
        std::uint32_t time = 0, delta = 0;
        std::uint8_t type = 0;
        const std::uint32_t length = custommp4_read_video_frame(recording_.file, shared_.videoBuffer.data(),
                                                                videoCapacity(), &time, &delta, &type);
        auto sets = parameterSetsOf(std::span(shared_.videoBuffer.data(), length));
        if (!sets.empty()) return sets;
    }
    return {};
}

// Seeks to the entry's frame and reads it into the shared buffer, where it stays until the next
// read. Returns its length, 0 when it cannot be read. The stamp and type read along with it are
// dropped, as the entry already has them.
std::uint32_t Source::readVideoFrame(const Entry& entry) {
    custommp4::setNextVideoFrame(recording_.file, entry.frame);
    std::uint32_t time = 0, delta = 0;
    std::uint8_t type = 0;
    return custommp4_read_video_frame(recording_.file, shared_.videoBuffer.data(), videoCapacity(), &time, &delta,
                                      &type);
}

// Reads the whole clip once before anything is written, because the time a picture is shown
// depends on its order in the stream. Each unit is parsed in decoding order, then reorderTimes
// works out the times, which are put back into the clip.
std::uint32_t Source::orderPictures(const std::vector<std::uint8_t>& parameterSets, int& width, int& height) {
    PictureOrderParser parser(parameterSets);
    std::vector<UnitOrder> orders(clip_.video.size());
    std::uint32_t readable = 0;
    for (std::size_t i = 0; i < clip_.video.size(); ++i) {
        // The results are incomplete after this, so prepare() asks for the interrupt again before
        // it uses them.
        if (interruptRequested() != 0) break;
        const std::uint32_t length = readVideoFrame(clip_.video[i]);
        // An unreadable frame keeps a default order entry, so `orders` stays in step with the
        // clip's frames.
        if (length == 0) continue;
        ++readable;
        orders[i] = parser.parse(std::span(shared_.videoBuffer.data(), length));
        const UnitOrder& order = orders[i];
        if (order.width <= 0 || order.height <= 0) continue;
        // The first size the stream tells becomes the clip's; until then `width` is 0.
        if (width == 0) {
            width = order.width;
            height = order.height;
        }
        // Compared with the size before, not with the first: 1920x1080, 1280x720, 1280x720,
        // 1920x1080 records two changes, at the second and fourth frame.
        const int lastWidth = sizeChanges_.empty() ? width : sizeChanges_.back().width;
        const int lastHeight = sizeChanges_.empty() ? height : sizeChanges_.back().height;
        if (order.width != lastWidth || order.height != lastHeight)
            sizeChanges_.push_back({i, order.width, order.height});
    }
    // Both lists have one entry for each frame of the clip, in the order of clip_.video, so they
    // can be copied back by index.
    std::vector<std::int64_t> decode(clip_.video.size()), show(clip_.video.size());
    for (std::size_t i = 0; i < clip_.video.size(); ++i) decode[i] = clip_.video[i].decodeMs;
    reorderDelayMs_ = reorderTimes(orders, decode, show).delay;
    for (std::size_t i = 0; i < clip_.video.size(); ++i) {
        clip_.video[i].decodeMs = decode[i];
        clip_.video[i].showMs = show[i];
    }
    return readable;
}

std::int64_t Source::lastFrameMs() const {
    std::int64_t last = 0;
    // All frames are looked at, since with B-frames the one decoded last need not be the one shown
    // last.
    for (const Entry& e : clip_.video) last = std::max(last, e.showMs);
    if (!clip_.audio.empty()) last = std::max(last, clip_.audio.back().decodeMs);
    return last;
}

std::int64_t Source::firstFrameClockMs() const {
    // A WAV output holds no pictures, so its first frame is a sound frame even when the clip has
    // video.
    if (shared_.container != Container::Wav && !clip_.video.empty()) return clockAt(clip_.video.front().time);
    if (!clip_.audio.empty()) return clockAt(clip_.audio.front().time);
    return originClockMs();
}

// The order of the steps matters: the index gives the size of the buffer that frames are read
// into, the plan picks the frames, layTimeLine gives them times, and only then can orderPictures
// rearrange those times.
int Source::prepare(bool joined) {
    if (joined) prefix_ = path_ + ": ";
    tools::ContainerMessages containerMessages;
    recording_.file = custommp4_open(path_.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (recording_.file == nullptr) {
        return shared_.fail("cannot read " + path_ + ": " + tools::whyNotOpened(path_, containerMessages.finish()));
    }
    creationTime_ = custommp4::headerObjects(recording_.file).file.creationTime;
    index_ = readIndex(recording_.file);
    // Has to come before any frame is read, as the reads pass the buffer's size as their limit.
    shared_.makeRoomForVideoFrame(index_.longestVideo);
    withVideo_ = !index_.video.empty();
    // Sound counts only if the decoder can be set up; otherwise a video export goes on without it,
    // and a WAV export fails below.
    withSound_ = !index_.audio.empty() && VOICE_DecReset(&voice_, VOICE_CODEC_IMA_ADPCM) == VOICE_OK;
    const Container container = shared_.container;
    if (container != Container::Wav && !withVideo_) return shared_.fail(path_ + " holds no video to export");
    if (container == Container::Wav && !withSound_) return shared_.fail(path_ + " holds no sound to export");

    const auto segments = custommp4::segmentViews(recording_.file);
    // There is a first segment here, as the checks above passed only because some segment gave
    // frames.
    startStamp_ = segments.front().startTime;
    std::string error;
    // For a WAV output the recording's video, if it has any, still decides where the clip starts,
    // so the sound begins at the same key frame as in a video export with the same cut.
    if (!planClip(index_, segments.front().startTime, cut_, withVideo_, clip_, error))
        return shared_.fail(prefix_ + error);
    // The recording may have sound while the part cut from it has none, so the clip is checked as
    // well.
    if (container == Container::Wav && clip_.audio.empty()) return shared_.fail(prefix_ + "the clip holds no sound to export");
    layTimeLine(clip_);
    if (container != Container::Wav) {
        auto parameterSets = findParameterSets();
        int width = 0, height = 0;
        const std::uint32_t readable = orderPictures(parameterSets, width, height);
        // Asked before `readable` is tested, or stopping early could be reported as a recording
        // that cannot be read.
        if (const int signal = interruptRequested()) return shared_.fail("stopped; nothing was written", 128 + signal);
        if (readable == 0) return shared_.fail(prefix_ + "no video frame of the clip can be read; nothing was written");
        if (width == 0) {
            // The stream's own size wins; the header's is the fallback.
            width = custommp4_get_width(recording_.file);
            height = custommp4_get_height(recording_.file);
        }
        format_ = VideoFormat{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), std::move(parameterSets)};
        if (format_->parameterSets.empty()) warn("found no H.264 parameter sets; players may not open the video");
    }
    return kExportDone;
}

// Reads one frame of the clip and hands it to the writer with its times moved by `offsetMs`.
bool Source::writeVideoFrame(MediaWriter& writer, std::size_t i, std::string& error) {
    const Entry& entry = clip_.video[i];
    const std::uint32_t length = readVideoFrame(entry);
    if (length == 0) {
        ++unreadableVideo_;
        return true;
    }
    // A frame lasts until the next one is decoded. The last frame, and one whose successor is not
    // later or too far off, gets the fallback of 40 ms.
    std::int64_t duration = i + 1 < clip_.video.size() ? clip_.video[i + 1].decodeMs - entry.decodeMs : kFallbackDurationMs;
    if (duration <= 0 || duration > kLongestDurationMs) duration = kFallbackDurationMs;
    // The picture must not run past the clip's end: with the end at 1000, a frame shown at 980 for
    // 40 ms is cut to 20. At least 1 ms is left, and `duration` is above 0 here, so the bounds of
    // the clamp are in order.
    if (clip_.endMs) duration = std::clamp<std::int64_t>(*clip_.endMs - entry.showMs, 1, duration);
    ++videoWritten_;
    // The burner must know the time before it gets the picture, so this comes ahead of writeVideo.
    // The correction is in seconds and is turned into milliseconds.
    if (shared_.burner != nullptr)
        shared_.burner->setClock(clockAt(entry.time) + shared_.options.clockOffsetSeconds * 1000);
    return writer.writeVideo(std::span(shared_.videoBuffer.data(), length), offsetMs + entry.showMs,
                             offsetMs + entry.decodeMs, duration, entry.key, error);
}

// Decodes one sound frame and puts it on the sound track, which decides what samples go to the
// writer at this point.
bool Source::writeAudioFrame(MediaWriter& writer, std::size_t i, SoundTrack& sound, std::string& error) {
    const Entry& entry = clip_.audio[i];
    custommp4::setNextAudioFrame(recording_.file, entry.frame);
    std::uint32_t time = 0, delta = 0;
    const std::uint32_t length =
        custommp4_read_audio_frame(recording_.file, shared_.audioBuffer.data(), kAudioBufferBytes, &time, &delta);
    if (length == 0) {
        ++unreadableAudio_;
        return true;
    }
    VoiceFrame frame{};
    // Copies no more than the frame struct holds, whatever length was read; a shorter frame leaves
    // the rest zero.
    std::copy_n(shared_.audioBuffer.begin(), std::min<std::size_t>(length, sizeof frame),
                reinterpret_cast<std::uint8_t*>(&frame));
    std::array<std::int16_t, VOICE_MAX_FRAME_SAMPLES> pcm{};
    std::int16_t count = 0;
    if (VOICE_DecodeFrame(&voice_, &frame, pcm.data(), &count) != VOICE_OK) {
        ++undecodableAudio_;
        return true;
    }
    // The track is shared by all sources, so the time given is that of the whole output, not of
    // this clip.
    const auto placed = sound.place(offsetMs + entry.decodeMs,
                                    std::span<const std::int16_t>(pcm.data(), static_cast<std::size_t>(count)));
    return writer.writeSound(placed, error);
}

// Merges the two streams by decode time, the order the writer gets them in. A picture goes first
// when both have the same time.
int Source::write(MediaWriter& writer, SoundTrack& sound, const std::function<void(std::int64_t)>& progress) {
    const bool video = shared_.container != Container::Wav;
    // A stream that is not exported starts at its end, so the loop below needs no further test for
    // it.
    std::size_t v = video ? 0 : clip_.video.size();
    std::size_t a = withSound_ ? 0 : clip_.audio.size();
    std::string error;
    while (v < clip_.video.size() || a < clip_.audio.size()) {
        if (const int signal = interruptRequested()) return shared_.fail("stopped; nothing was written", 128 + signal);
        const bool takeVideo = v < clip_.video.size() &&
                               (a >= clip_.audio.size() || clip_.video[v].decodeMs <= clip_.audio[a].decodeMs);
        // Worked out before the next line, which moves `v` or `a` on to the following frame.
        const std::int64_t at = offsetMs + (takeVideo ? clip_.video[v].showMs : clip_.audio[a].decodeMs);
        // The index moves on for frames that were passed over too, so a damaged frame cannot hold
        // up the loop.
        const bool written = takeVideo ? writeVideoFrame(writer, v++, error) : writeAudioFrame(writer, a++, sound, error);
        if (!written) return shared_.fail(error);
        progress(at);
    }
    return kExportDone;
}

void Source::reportSkipped() const {
    const auto broken = custommp4::chainBreak(recording_.file);
    const auto header = custommp4::headerObjects(recording_.file);
    const auto accepted = custommp4::segmentViews(recording_.file).size();
    // The header's count of segments less those that could be reached gives the number skipped;
    // without a break nothing is said.
    if (broken.reason != custommp4::ChainBreak::None)
        warn("skipped " + std::to_string(header.sect.segmentCount - accepted) + " of " +
             std::to_string(header.sect.segmentCount) + " segments after a break in the segment chain at offset " +
             std::to_string(broken.position));
    if (index_.unknownVideo + index_.unknownAudio != 0)
        warn("skipped " + std::to_string(index_.unknownVideo) + " video and " + std::to_string(index_.unknownAudio) +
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
    if (!sizeChanges_.empty() && format_) {
        const SizeChange& first = sizeChanges_.front();
        const std::string times =
            sizeChanges_.size() == 1 ? "" : " " + std::to_string(sizeChanges_.size()) + " times, first";
        // The time is that of the output, with this recording's offset added, so in a join it can
        // be looked up in the finished file.
        warn("the picture size changes" + times + " from " + sizeText(format_->width, format_->height) + " to " +
             sizeText(first.width, first.height) + " at " +
             secondsText(offsetMs + clip_.video[first.clipFrame].showMs) + " s; every picture keeps its own size");
    }
}

// Collects the counts for the report. It must be called after write(), as the frames taken and the
// damaged ones are counted there; prepareEvidence adds the size and hash and makes the path
// absolute.
SourceFacts Source::facts() const {
    SourceFacts f;
    f.path = path_;
    f.creationTime = creationTime_;
    const auto segments = custommp4::segmentViews(recording_.file);
    if (!segments.empty()) f.startStamp = segments.front().startTime;
    if (!index_.video.empty()) {
        f.firstPictureStamp = index_.video.front().time;
        f.lastPictureStamp = index_.video.back().time;
    }
    const bool video = shared_.container != Container::Wav;
    std::optional<std::uint32_t> first, last;
    // Widens the range by one stream: the earlier first stamp and the later last stamp win, so the
    // range covers picture and sound together. With pictures from 1000 to 5000 and sound from 900
    // to 4980 it is 900 to 5000.
    const auto take = [&](const std::vector<Entry>& frames) {
        if (frames.empty()) return;
        first = first ? std::min(*first, frames.front().time) : frames.front().time;
        last = last ? std::max(*last, frames.back().time) : frames.back().time;
    };
    if (video) take(clip_.video);
    if (withSound_) take(clip_.audio);
    f.firstExportedStamp = first;
    f.lastExportedStamp = last;
    // A WAV takes no pictures, so the video counts are 0 and its report does not list pictures as
    // skipped that were never wanted.
    f.picturesTaken = video ? videoWritten_ : 0;
    f.picturesBeforeKeyFrame = video ? clip_.leadingSkipped : 0;
    f.picturesUnreadable = unreadableVideo_;
    f.picturesUnindexed = video ? index_.unknownVideo : 0;
    f.soundUnreadable = unreadableAudio_;
    f.soundUndecodable = undecodableAudio_;
    // write() has tried each sound frame of the clip, so what neither failed to read nor to decode
    // was taken.
    f.soundTaken = withSound_ ? static_cast<std::uint32_t>(clip_.audio.size()) - unreadableAudio_ - undecodableAudio_ : 0;
    f.soundUnindexed = withSound_ ? index_.unknownAudio : 0;
    const auto header = custommp4::headerObjects(recording_.file);
    if (custommp4::chainBreak(recording_.file).reason != custommp4::ChainBreak::None)
        f.segmentsSkipped = static_cast<std::uint32_t>(header.sect.segmentCount - segments.size());
    f.gapsClosed = clip_.closedGaps;
    f.gapsClosedMs = clip_.closedMs;
    return f;
}

// One export from start to end. The object is used for a single run(), since the sources, the
// totals and the progress times are not reset.
class Export {
public:
    Export(const ExportOptions& options, const ProgressSink& progress, std::ostream& messages, std::ostream* report)
        : shared_{options, messages}, options_(options), progress_(progress), report_(report) {}

    int run();

private:
    // Refuses an output that is a folder or one of the recordings, and without --force one whose
    // name, or that of an evidence file, is taken.
    bool checkOutput();
    // Orders the recordings by creation time and lays each after the one
    // before, with the pause between them kept up to kLongestPauseMs and
    // closed beyond it.
    // What is taken of each recording: all of them, whole or cut in
    // seconds, or those that times of day pick. Returns an exit status.
    int planCuts(std::vector<RecordingCut>& cuts);
    void layOut();
    void reportProgress(std::int64_t mediaMs, bool last);
    void reportChecking(double fraction);
    // Hashes the complete output in its temporary file against the source,
    // and writes the evidence files under temporary names.
    int prepareEvidence(const std::string& written, HashingWriter& hashes, UnitPictureHasher* sourcePictures,
                        EvidenceFiles& files);

    // Each Source keeps a reference to this, so it is declared before `sources_` and destroyed
    // after them.
    Shared shared_;
    const ExportOptions& options_;
    const ProgressSink& progress_;
    std::ostream* report_;
    std::vector<std::unique_ptr<Source>> sources_;
    std::int64_t totalMs_ = 0;
    // Taken when the object is made, so the elapsed time in the progress includes opening and
    // planning.
    Clock::time_point began_ = Clock::now();
    Clock::time_point lastProgress_{};
    // Set by the first report of the check, which may then come sooner than the interval allows.
    bool checkingShown_ = false;
};

bool Export::checkOutput() {
    // The overloads with an error code do not throw; what cannot be looked at counts as not there,
    // and creating the file will tell.
    std::error_code ignored;
    const fs::path output(options_.output);
    const auto state = fs::status(output, ignored);
    if (fs::is_directory(state)) return shared_.fail(options_.output + " is a folder"), false;
    if (fs::is_symlink(fs::symlink_status(output, ignored)) && !fs::exists(state)) {
        // A link to nothing would take the export's name only at the end.
        if (!options_.force)
            return shared_.fail(options_.output + " exists (a symbolic link to nothing); --force replaces it"), false;
    } else if (fs::exists(state)) {
        // Compares the files, not their names, so a link to a recording or another spelling of its
        // path is caught too. It comes before the test for --force, which must not allow a
        // recording to be replaced.
        for (const auto& recording : options_.recordings)
            if (fs::equivalent(output, recording, ignored)) return shared_.fail("the output is the recording itself"), false;
        if (!options_.force) return shared_.fail(options_.output + " exists; --force replaces it"), false;
    }
    // All three names are checked, even for a WAV, which gets no framemd5 file. symlink_status
    // looks at the name itself, so a link to nothing counts as taken.
    if (options_.report && !options_.force)
        for (const std::string& name : evidenceNames(options_.output))
            if (fs::exists(fs::symlink_status(name, ignored)))
                return shared_.fail(name + " exists; --force replaces it"), false;
    return true;
}

int Export::planCuts(std::vector<RecordingCut>& cuts) {
    // run() has already ruled out seconds for a join, so with more than one recording both bounds
    // are empty here and each is taken whole.
    if (!options_.fromTime && !options_.toTime) {
        for (std::size_t i = 0; i < options_.recordings.size(); ++i)
            cuts.push_back({i, options_.fromSeconds, options_.toSeconds});
        return kExportDone;
    }
    if (options_.fromSeconds || options_.toSeconds)
        return shared_.fail("--from and --to are both seconds or both times of day", kExportUsage);
    // Only the outlines are read for this, as the time line has to be known before it is decided
    // which recordings to open for export.
    std::vector<recording_set::SetRecording> recordings;
    for (const std::string& path : options_.recordings) {
        tools::ContainerMessages containerMessages;
        auto outline = custommp4::readRecordingOutline(path);
        if (!outline)
            return shared_.fail("cannot read " + path + ": " + tools::whyNotOpened(path, containerMessages.finish()));
        recordings.push_back({path, {}, *outline});
    }
    ClockRange range = cutByClock(recordings, options_.fromTime, options_.toTime, options_.clockOffsetSeconds * 1000);
    if (!range.error.empty()) return shared_.fail(range.error, kExportUsage);
    // The indexes in these cuts refer to options_.recordings, as the outlines were gathered in
    // that order.
    cuts = std::move(range.cuts);
    return kExportDone;
}

// Must run after all sources are prepared, since it needs their clocks, last frames and reorder
// delays, and before any is written.
void Export::layOut() {
    // The sort is stable, so recordings with the same creation time stay in the order given; those
    // without one, being 0, come first.
    std::stable_sort(sources_.begin(), sources_.end(),
                     [](const auto& a, const auto& b) { return a->creationTime() < b->creationTime(); });
    std::int64_t end = 0;  // where the previous recording's last frame lies
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        Source& source = *sources_[i];
        if (i > 0) {
            const Source& before = *sources_[i - 1];
            // The pause between the two by the recorder's clock.
            std::int64_t pause = source.originClockMs() - (before.originClockMs() + before.lastFrameMs());
            // Without both clocks the pause means nothing, so the next recording follows at the
            // fallback spacing, as it does after a pause that is too long.
            if (source.creationTime() == 0 || before.creationTime() == 0 || pause > kLongestPauseMs)
                pause = kFallbackDurationMs;
            // Recordings that overlap give a negative pause, which is raised to 40 ms. The reorder
            // delay is added because the first decode time lies that much before the clip's 0:
            // with the last frame at 60000, a pause of 40 and a delay of 80, the clip's 0 is at
            // 60120 and decoding begins at 60040.
            source.offsetMs = end + std::max(pause, kFallbackDurationMs) + source.reorderDelayMs();
        }
        end = source.offsetMs + source.lastFrameMs();
        // Overwritten on each pass, so the last recording's end remains as the total.
        totalMs_ = source.offsetMs + source.lengthMs();
    }
}

// Called after every frame, so reports that come too soon are dropped; `last` always gets through
// and sets the fraction to 1 whatever the frames added up to.
void Export::reportProgress(std::int64_t mediaMs, bool last) {
    if (!progress_) return;
    const auto now = Clock::now();
    if (!last && now - lastProgress_ < kProgressInterval) return;
    lastProgress_ = now;
    ExportProgress p;
    // With a total of 0 the fraction is 0, which avoids a division by zero.
    p.fraction = last ? 1.0 : totalMs_ > 0 ? std::clamp(double(mediaMs) / double(totalMs_), 0.0, 1.0) : 0.0;
    p.mediaSeconds = double(std::max<std::int64_t>(0, last ? totalMs_ : mediaMs)) / 1000.0;
    p.wallSeconds = std::chrono::duration<double>(now - began_).count();
    progress_(p);
}

const char* containerName(Container container) {
    switch (container) {
        case Container::Mp4: return "mp4";
        case Container::Matroska: return "matroska";
        case Container::Wav: return "wav";
    }
    return "";
}

// The MD5 of a list of MD5s, one a line.
std::string md5OfLines(const std::vector<std::string>& lines) {
    tools::Digest digest(tools::Digest::Kind::Md5);
    for (const std::string& line : lines) {
        digest.add(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
        // A newline follows the last sum too, so the result is the MD5 of a text file with one sum
        // a line.
        digest.add(std::span(reinterpret_cast<const std::uint8_t*>("\n"), 1));
    }
    return digest.hex();
}

// Gathers the facts, reads the output back and writes the evidence files. `written` is the
// finished temporary file, so a failure here leaves the output's own name untouched. For a video
// output `sourcePictures` must not be null.
int Export::prepareEvidence(const std::string& written, HashingWriter& hashes, UnitPictureHasher* sourcePictures,
                            EvidenceFiles& files) {
    ReportFacts f;
    f.program = std::string("halvera-export ") + HALVERA_VERSION;
    f.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    f.clockOffsetSeconds = options_.clockOffsetSeconds;
    std::error_code failure;
    for (const auto& source : sources_) {
        SourceFacts s = source->facts();
        s.path = fs::absolute(s.path, failure).lexically_normal().string();
        // The recording is read again from disk, so the hash covers the whole file and not just
        // the frames exported.
        const auto sha256 = tools::fileSha256(source->path());
        s.size = fs::file_size(source->path(), failure);
        if (!sha256 || failure) return shared_.fail("cannot read " + source->path() + " again to hash it");
        s.sha256 = *sha256;
        f.sources.push_back(std::move(s));
    }
    f.output = fs::path(options_.output).filename().string();
    f.container = containerName(shared_.container);
    // The temporary file is only renamed afterwards, so this hash also holds for the output under
    // its final name.
    const auto outputSha256 = tools::fileSha256(written);
    f.outputSize = fs::file_size(written, failure);
    if (!outputSha256 || failure) return shared_.fail("cannot read the export back to hash it");
    f.outputSha256 = *outputSha256;
    files.setOutputSha256(f.outputSha256);
    std::string error;
    f.hasVideo = shared_.container != Container::Wav;
    if (f.hasVideo) {
        std::uint32_t packets = 0;
        // At least 1, as it is divided by below.
        const auto expected = std::max<std::size_t>(1, sourcePictures->md5s().size());
        // Decodes the output and hashes its pictures. The callback reports progress on each call,
        // and true asks the decoding to stop.
        const auto frames = frameMd5Of(written, error, [&] {
            reportChecking(double(++packets) / double(expected));
            return interruptRequested() != 0;
        });
        // Tested before `frames`, so that a stop by the user is not reported as an export that
        // cannot be decoded.
        if (const int signal = interruptRequested()) return shared_.fail("stopped; nothing was written", 128 + signal);
        if (!frames) return shared_.fail("cannot decode the export back: " + error);
        std::vector<std::string> output;
        for (const PictureLine& line : frames->pictures) output.push_back(line.md5);
        const std::vector<std::string>& source = sourcePictures->md5s();
        // Only the length both lists share can be compared; `differs` equals `common` when no
        // picture in it differs.
        const std::size_t common = std::min(source.size(), output.size());
        const std::size_t differs = static_cast<std::size_t>(
            std::mismatch(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(common), output.begin()).first -
            source.begin());
        const bool reencoded = options_.burnTime;
        // Burning in the time changes the pictures, so their hashes cannot match; the number of
        // pictures still must.
        if (reencoded && source.size() != output.size())
            return shared_.fail("the export holds " + std::to_string(output.size()) + " pictures, the source " +
                                std::to_string(source.size()) + "; nothing was written");
        // A copied export must match picture for picture. With 100 source pictures and 99 equal
        // ones in the export, `differs` is 99, the message names picture 100, and no time is given
        // as the export has no such picture.
        if (!reencoded && (differs < common || source.size() != output.size())) {
            const std::string where =
                differs < output.size()
                    ? " at " + secondsText(std::llround(frames->pictures[differs].seconds * 1000)) + " s"
                    : "";
            return shared_.fail("picture " + std::to_string(differs + 1) + where +
                                " of the export differs from the source's (" + std::to_string(source.size()) +
                                " source pictures, " + std::to_string(output.size()) +
                                " in the export); nothing was written");
        }
        f.pictures = static_cast<std::uint32_t>(output.size());
        // Copied pictures have passed the comparison above by now, so this is a result and not an
        // assumption.
        f.picturesEqual = !reencoded;
        f.reencoded = reencoded;
        if (reencoded) {
            f.encoder = BurningWriter::kEncoderSettings;
            f.sourcePictureMd5s = source;
        }
        f.sourcePicturesMd5 = md5OfLines(source);
        f.outputPicturesMd5 = md5OfLines(output);
        // The order of the three files is fixed: both reports state the hash of the framemd5 file,
        // and the JSON report also that of the text report, so each must be written before the one
        // that names it.
        if (!files.write(EvidenceFiles::FrameMd5, frames->text(), error)) return shared_.fail(error);
        f.frameMd5File = fs::path(frameMd5Name(options_.output)).filename().string();
        f.frameMd5Sha256 = files.sha256(EvidenceFiles::FrameMd5);
    }
    // Judged by the samples that were hashed, so a recording whose sound frames all failed is
    // reported as having none.
    f.hasSound = hashes.samples() > 0;
    if (f.hasSound) {
        f.soundSamples = hashes.samples();
        f.soundPcmMd5 = hashes.soundMd5();
        f.soundNote = f.hasVideo ? "re-encoded as AAC, so the output's sound bytes differ from the source's"
                                 : "written as this PCM, so the output's sound data has this MD5 too";
    }
    f.textFile = fs::path(textReportName(options_.output)).filename().string();
    if (!files.write(EvidenceFiles::Text, reportText(f), error)) return shared_.fail(error);
    f.textSha256 = files.sha256(EvidenceFiles::Text);
    if (!files.write(EvidenceFiles::Json, reportJson(f), error)) return shared_.fail(error);
    return kExportDone;
}

// Like reportProgress, but for the reading back that follows the writing.
void Export::reportChecking(double fraction) {
    if (!progress_) return;
    const auto now = Clock::now();
    // The first report of the check always goes, so that it is seen to begin.
    if (checkingShown_ && now - lastProgress_ < kProgressInterval) return;
    checkingShown_ = true;
    lastProgress_ = now;
    ExportProgress p;
    p.checking = true;
    // Kept below 1, as only the final report may say that the export is done.
    p.fraction = std::clamp(fraction, 0.0, 0.99);
    p.mediaSeconds = double(totalMs_) / 1000.0 * p.fraction;
    p.wallSeconds = std::chrono::duration<double>(now - began_).count();
    progress_(p);
}

// Goes from the cheap checks to the costly work: options first, then the cuts, the recordings, the
// writing, the evidence and the final names. Until the commit near the end a return leaves nothing
// under the output's name that was not there before.
int Export::run() {
    const auto container = containerFor(options_.output);
    if (!container) return shared_.fail("the output must end in .mp4, .mkv or .wav", kExportUsage);
    shared_.container = *container;
    if (options_.recordings.empty()) return shared_.fail("no recording to export", kExportUsage);
    const bool joined = options_.recordings.size() > 1;
    // Times of day may cut a join because they fall on one clock for all recordings; seconds count
    // from the start of a single one.
    const bool byClock = options_.fromTime || options_.toTime;
    if (joined && !byClock && (options_.fromSeconds || options_.toSeconds))
        return shared_.fail("--from and --to in seconds cut one recording, not a join; give times of day",
                            kExportUsage);
    if (options_.burnTime && shared_.container == Container::Wav)
        return shared_.fail("--burn-time draws on pictures; a WAV output has none", kExportUsage);
    if (!checkOutput()) return kExportFailed;
    if (options_.fromSeconds && options_.toSeconds && *options_.toSeconds <= *options_.fromSeconds)
        return shared_.fail("--to must lie after --from", kExportUsage);

    std::vector<RecordingCut> cuts;
    if (const int status = planCuts(cuts); status != kExportDone) return status;

    bool withSound = false;
    for (const RecordingCut& cut : cuts) {
        const std::string& path = options_.recordings[cut.recording];
        auto source = std::make_unique<Source>(shared_, path, cut);
        if (const int status = source->prepare(joined); status != kExportDone) return status;
        // The output has one video format, so each recording must have the picture size of the
        // first. For a WAV there is no format to compare.
        if (!sources_.empty() && shared_.container != Container::Wav) {
            const VideoFormat& first = *sources_.front()->format();
            const VideoFormat& next = *source->format();
            if (first.width != next.width || first.height != next.height)
                return shared_.fail("cannot join " + path + ": its pictures are " + std::to_string(next.width) + "x" +
                                    std::to_string(next.height) + ", not " + std::to_string(first.width) + "x" +
                                    std::to_string(first.height));
        }
        withSound = withSound || source->hasSound();
        sources_.push_back(std::move(source));
    }
    layOut();

    std::string error;
    auto temporary = TemporaryOutput::create(options_.output, error);
    if (!temporary) return shared_.fail(error);
    // Taken after layOut() has sorted the sources, so this is the earliest recording and not the
    // first one given.
    const Source& first = *sources_.front();
    std::optional<VideoFormat> format = first.format();
    std::unique_ptr<BurningWriter> burner;
    if (options_.burnTime && format) {
        burner = BurningWriter::create(format->width, format->height, format->parameterSets, error);
        if (!burner) return shared_.fail(error);
        // The pictures written are the burner's, so the output needs the burner's parameter sets;
        // `format` is a copy, and the source keeps its own.
        format->parameterSets = burner->parameterSets();
        shared_.burner = burner.get();
    }
    // The first exported frame's time by the corrected clock, to the second.
    const std::int64_t firstFrameMs = first.firstFrameClockMs() + options_.clockOffsetSeconds * 1000;
    // Rounds down also before 1970: -1500 ms gives -1 - 1 = -2 s, where plain division would give
    // -1. The clamp then brings it into the range of the 32-bit field, with 0 for no time.
    const std::int64_t created = first.creationTime() == 0 ? 0 : firstFrameMs / 1000 - (firstFrameMs % 1000 < 0);
    const auto creationTime = static_cast<std::uint32_t>(std::clamp<std::int64_t>(created, 0, UINT32_MAX));
    auto writer = MediaWriter::open(temporary->path(), shared_.container, format, withSound, creationTime, error);
    if (!writer) return shared_.fail(options_.output + ": " + error);
    // The burner has to exist before the writer, which needs its parameter sets to open, so the
    // two are joined only here.
    if (burner) burner->setOutput(*writer);
    MediaWriter& encoded = burner ? static_cast<MediaWriter&>(*burner) : *writer;
    std::unique_ptr<UnitPictureHasher> sourcePictures;
    if (options_.report && first.format()) {
        // Uses the source's own parameter sets, not those in `format`, because it decodes the
        // units as they were recorded.
        sourcePictures = UnitPictureHasher::create(first.format()->parameterSets, error);
        if (!sourcePictures) return shared_.fail(error);
    }
    // Stands in front of the burner, so it hashes the source's pictures before the time is drawn
    // on them.
    HashingWriter hashing(encoded, sourcePictures.get());
    MediaWriter& out = options_.report ? static_cast<MediaWriter&>(hashing) : encoded;
    // One sound track for the whole output; a cut ends it with the clip.
    const Source& last = *sources_.back();
    SoundTrack sound(last.endMs() ? std::optional(last.offsetMs + *last.endMs()) : std::nullopt);
    std::uint32_t videoWritten = 0;
    const auto progress = [this](std::int64_t mediaMs) { reportProgress(mediaMs, false); };
    // The sources are written in the order layOut() gave them, so times on the output's time line
    // go forward from one to the next.
    for (const auto& source : sources_) {
        if (const int status = source->write(out, sound, progress); status != kExportDone) return status;
        videoWritten += source->videoWritten();
    }
    if (!out.finish(error)) return shared_.fail(error);
    // The writer is destroyed before the file is hashed and decoded, so nothing of it is still
    // held back; nothing may be written through `out` from here on.
    writer.reset();
    shared_.burner = nullptr;
    const bool video = shared_.container != Container::Wav;
    // Frames that cannot be read are passed over one by one, so only the total shows that the
    // output would be empty.
    if (video && videoWritten == 0) return shared_.fail("no video frame can be read; nothing was written");
    if (!video && sound.samplesPlaced() == 0) return shared_.fail("no sound can be read; nothing was written");
    EvidenceFiles evidence(options_.output);
    if (options_.report) {
        if (const int status = prepareEvidence(temporary->path(), hashing, sourcePictures.get(), evidence);
            status != kExportDone)
            return status;
    }
    // The last chance to stop with nothing written; after this the files get their names.
    if (const int signal = interruptRequested()) return shared_.fail("stopped; nothing was written", 128 + signal);
    if (!temporary->commit(options_.force, error)) return shared_.fail(error);
    if (options_.report) {
        if (!evidence.commit(options_.force, error)) {
            std::error_code ignored;
            // An output without its evidence is not kept when a report was asked for.
            // evidence.commit has already removed the names it gave.
            fs::remove(options_.output, ignored);
            return shared_.fail(error + "; nothing was kept");
        }
    }
    reportProgress(totalMs_, true);
    // After the progress bar's last line.
    if (options_.report && report_ != nullptr) *report_ << evidence.sums() << std::flush;
    if (sound.jumps() != 0)
        shared_.warn("followed on " + std::to_string(sound.jumps()) + " sound frames whose time stamps jump far ahead");
    // The warnings come after the final names are in place, so a failed export prints only the
    // reason it failed.
    for (const auto& source : sources_) source->reportSkipped();
    return kExportDone;
}

}  // namespace

// The Export holds references to these arguments and lives only for this call, so they need not
// outlast it. `report` may be null; the sums are then not printed, though the evidence files are
// still written.
int exportRecording(const ExportOptions& options, const ProgressSink& progress, std::ostream& messages,
                    std::ostream* report) {
    return Export(options, progress, messages, report).run();
}

}  // namespace halvera::exporter
