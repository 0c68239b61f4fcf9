/*
 * Turns an open recording into a ProbeReport by one pass over its index: totals first, then the
 * segment chain, then each segment's video and audio tables, and finally checks over the whole.
 * The segment pass gathers time stamps, frame numbers and tallies that the later steps draw on, so
 * gaps, sound holes and the outline can only be worked out after it. Damage never stops the pass;
 * each finding becomes a Problem, and having any problem is what makes an opened recording count
 * as damaged. The free functions below the class turn stored stamps into wall-clock text and
 * combine the times of the two streams.
 */
#include "tools/probe/recording_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/voice/voice_codec.h"
#include "recording_set/recorder_clock.h"
#include "tools/common/container_messages.h"
#include "tools/common/recording_input.h"

namespace halvera::tools {
namespace {

using custommp4::SegmentView;

std::string segmentName(std::uint32_t index) { return "segment " + std::to_string(index); }

// The result completes a sentence in checkChain's message. None yields an empty text, but
// checkChain returns before asking for it.
std::string chainBreakText(custommp4::ChainBreak reason) {
    switch (reason) {
        case custommp4::ChainBreak::Unreadable: return "its header cannot be read (past the end of the file or beyond 4 GiB)";
        case custommp4::ChainBreak::WrongIdentifier: return "its header has a wrong identifier";
        case custommp4::ChainBreak::SizeTooSmall: return "its size is below 48 bytes";
        case custommp4::ChainBreak::TotalsOverflow: return "its frame counts overflow the totals";
        case custommp4::ChainBreak::None: break;
    }
    return "";
}

// Serves a single run: the stamps, frame numbers and backward counts build up across segments and
// are not reset, and the report's lists are only appended to. It borrows both the file and the
// report, so both must outlive it.
class Prober {
public:
    Prober(CustomMp4File* file, ProbeReport& report) : file_(file), report_(report) {}

    // The order matters. The header must be read before checkChain, which takes the stored segment
    // count from it, and the audio frame size before probeSegment, which uses it as the length of
    // every sound payload.
    void run() {
        report_.fileSize = custommp4::fileSizeOf(file_);
        report_.header = custommp4::headerObjects(file_);
        report_.videoFrames = custommp4_get_video_frame_count(file_);
        report_.durationMs = custommp4_get_duration(file_);
        report_.startMs = custommp4_get_start_time(file_);
        report_.width = custommp4_get_width(file_);
        report_.height = custommp4_get_height(file_);
        report_.hasSound = custommp4_has_audio(file_) != 0;
        report_.audioFrameSize = report_.header.audio.frameSize;
        report_.samplesPerAudioFrame = VOICE_SamplesPerFrame(report_.audioFrameSize);

        checkChain();
        const auto views = custommp4::segmentViews(file_);
        for (std::uint32_t i = 0; i < views.size(); ++i) {
            report_.audioFrames += views[i].audioCount;
            report_.segments.push_back(probeSegment(i, views[i]));
        }
        checkWhole();
        // Both streams go into a copy, because findSoundHoles still needs audioStamps_ by itself
        // and in stored order.
        std::vector<std::uint32_t> stamps = videoStamps_;
        stamps.insert(stamps.end(), audioStamps_.begin(), audioStamps_.end());
        report_.gaps = timeLineGaps(std::move(stamps));
        // Comes after the gaps are stored, since holes around a gap are left out by looking at
        // report_.gaps.
        findSoundHoles();
        report_.outline = outline();
    }

private:
    // As custommp4::readRecordingOutline reads it: the header, the chain,
    // and the first record of the first segment with video frames and the
    // last of the last one, which are the first and last stamps noted when
    // those segments' tables were read.
    std::optional<custommp4::RecordingOutline> outline() const {
        custommp4::RecordingOutline o;
        o.creationTime = report_.header.file.creationTime;
        o.width = report_.header.video.width;
        o.height = report_.header.video.height;
        o.segmentCount = static_cast<std::uint32_t>(report_.segments.size());
        o.videoFrames = report_.videoFrames;
        o.audioFrames = report_.audioFrames;
        o.chainBroken = chainBroken_;
        if (!report_.segments.empty()) {
            o.startTime = report_.segments.front().view.startTime;
            o.duration = report_.segments.back().view.endTime - o.startTime;
        }
        const auto hasVideo = [](const SegmentReport& segment) { return segment.view.videoCount != 0; };
        const auto first = std::find_if(report_.segments.begin(), report_.segments.end(), hasVideo);
        if (first == report_.segments.end()) return o;
        // Needs no check against rend(): the forward search has already found a segment with
        // video, so the backward one finds that segment or a later one.
        const auto last = std::find_if(report_.segments.rbegin(), report_.segments.rend(), hasVideo);
        // If either end's table was not read, videoTimes begins or ends with a frame of some inner
        // segment, which would pass for the recording's end. Unread tables between the two ends do
        // no harm here.
        if (!first->videoTableRead || !last->videoTableRead) return std::nullopt;
        o.firstVideoStamp = report_.videoTimes.first;
        o.lastVideoStamp = report_.videoTimes.last;
        return o;
    }

    // A problem of the whole recording passes nullopt as its segment.
    void add(std::string kind, std::optional<std::uint32_t> segment, std::string message) {
        report_.problems.push_back({std::move(kind), segment, std::move(message)});
    }

    void checkChain() {
        const auto broken = custommp4::chainBreak(file_);
        const std::uint32_t stored = report_.header.sect.segmentCount;
        // The number of accepted segments is also the index of the first one refused. With 10
        // stored and 7 accepted, the message names segment 7 and says that 3 of 10 are dropped.
        const auto accepted = static_cast<std::uint32_t>(custommp4::segmentViews(file_).size());
        chainBroken_ = broken.reason != custommp4::ChainBreak::None;
        if (!chainBroken_) return;
        add("chain_broken", accepted,
            "the segment chain breaks at " + segmentName(accepted) + " (offset " + std::to_string(broken.position) +
                "): " + chainBreakText(broken.reason) + "; " + std::to_string(stored - accepted) + " of " +
                std::to_string(stored) + " segments are dropped");
    }

    // Whether a table of `bytes` bytes at `start` can be read; adds the problem if not.
    bool checkTable(std::uint32_t index, const char* stream, std::int64_t start, std::uint64_t bytes) {
        // A stream without frames in this segment has nothing to read, so the place of its table
        // does not matter, even past the limit.
        if (bytes == 0) return true;
        // Tested before the file's end, so that a table failing both tests is reported once, as
        // beyond the limit.
        if (start >= kReadLimit) {
            add("table_beyond_limit", index,
                segmentName(index) + ": the " + stream + " index table begins at " + std::to_string(start) +
                    ", beyond 4 GiB, where reads are refused");
            return false;
        }
        if (!custommp4::rangeFitsInFile(file_, start, bytes)) {
            add("table_past_end", index,
                segmentName(index) + ": the " + stream + " index table (" + std::to_string(bytes) + " bytes at " +
                    std::to_string(start) + ") runs past the end of the file at " + std::to_string(report_.fileSize));
            return false;
        }
        return true;
    }

    // Counts bad payloads over one table, so that a segment with thousands of them yields one
    // problem of each kind and not one per frame. A payload counts as beyond the limit or past the
    // end, not both, while being too large is counted independently: an overlong frame that also
    // runs off the file raises two counts.
    struct PayloadTally {
        std::uint32_t pastEnd = 0;
        std::uint32_t beyondLimit = 0;
        std::uint32_t tooLarge = 0;
        void count(const CustomMp4File* file, std::int64_t position, std::uint32_t length, std::uint32_t longest) {
            if (position >= kReadLimit) ++beyondLimit;
            else if (!custommp4::rangeFitsInFile(file, position, length)) ++pastEnd;
            if (length > longest) ++tooLarge;
        }
    };

    void reportPayloads(std::uint32_t index, const char* stream, const PayloadTally& tally) {
        const std::string where = segmentName(index) + ": ";
        if (tally.beyondLimit != 0)
            add("payload_beyond_limit", index,
                where + std::to_string(tally.beyondLimit) + " " + stream +
                    " payloads begin beyond 4 GiB, where reads are refused");
        if (tally.pastEnd != 0)
            add("payload_past_end", index,
                where + std::to_string(tally.pastEnd) + " " + stream + " payloads run past the end of the file");
        if (tally.tooLarge != 0)
            add("frame_too_large", index,
                where + std::to_string(tally.tooLarge) + " " + stream + " frames are longer than " +
                    std::to_string(kLongestVideoFrame) +
                    " bytes (16 MiB), the longest frame any reader accepts, and are passed over");
    }

    // Compares each stamp with the one stored just before it, not with the highest so far. Stamps
    // 100, 200, 150, 160 count as one step back, at 150, and leave `last` at 160; equal stamps do
    // not count. As `times` lives in the report, the comparison also runs across segment borders.
    void noteTime(const char* stream, StreamTimes& times, std::uint32_t frame, std::uint32_t time,
                  std::uint32_t& backwards, std::string& firstBackwards) {
        // The counter is raised only when the time did go back, and its old value is 0 only on the
        // first occasion, so the text keeps describing that one.
        if (times.last && time < *times.last && backwards++ == 0)
            firstBackwards = std::string(stream) + " frame " + std::to_string(frame) + " at " + std::to_string(time) +
                             " ms follows one at " + std::to_string(*times.last) + " ms";
        if (!times.first) times.first = time;
        times.last = time;
    }

    SegmentReport probeSegment(std::uint32_t index, const SegmentView& view) {
        SegmentReport segment{view};
        if (!custommp4::rangeFitsInFile(file_, view.position, view.segmentSize))
            add("segment_past_end", index,
                segmentName(index) + " (" + std::to_string(view.segmentSize) + " bytes at " + std::to_string(view.position) +
                    ") runs past the end of the file at " + std::to_string(report_.fileSize));
        if (view.videoCount > view.videoCapacity)
            add("count_above_capacity", index,
                segmentName(index) + ": " + std::to_string(view.videoCount) + " video frames in a table of " +
                    std::to_string(view.videoCapacity) + " slots");
        if (view.audioCount > view.audioCapacity)
            add("count_above_capacity", index,
                segmentName(index) + ": " + std::to_string(view.audioCount) + " audio frames in a table of " +
                    std::to_string(view.audioCapacity) + " slots");

        const std::int64_t videoStart = custommp4::videoTableStartOf(view);
        const std::int64_t audioStart = custommp4::audioTableStartOf(view);
        // The count is widened before multiplying, so that a huge count from a damaged header
        // cannot wrap round to a small table size that seems to fit.
        const bool videoFits = checkTable(index, "video", videoStart, std::uint64_t{view.videoCount} * custommp4::kVideoRecordSize);
        const bool audioFits = checkTable(index, "audio", audioStart, std::uint64_t{view.audioCount} * custommp4::kAudioRecordSize);

        std::vector<custommp4::VideoIndexRecord> video;
        segment.videoTableRead = custommp4::videoRecordsOf(file_, index, video);
        // Reported only if checkTable found no fault, as otherwise one cause would be listed
        // twice.
        if (!segment.videoTableRead && videoFits)
            add("table_unreadable", index, segmentName(index) + ": the video index table cannot be read");
        PayloadTally videoTally;
        for (std::uint32_t r = 0; r < video.size(); ++r) {
            const auto& record = video[r];
            // Numbers run over the whole recording, not from 0 in each segment.
            const std::uint32_t frame = videoFramesSeen_ + r;
            videoTally.count(file_, record.payloadPosition, record.payloadLength, kLongestVideoFrame);
            report_.longestVideoFrame = std::max(report_.longestVideoFrame, record.payloadLength);
            noteTime("video", report_.videoTimes, frame, record.timeStamp, videoBackwards_, firstVideoBackwards_);
            videoStamps_.push_back(record.timeStamp);
            if (record.frameType == custommp4::kKeyFrameType) {
                report_.keyFrames.push_back({frame, record.timeStamp});
                ++segment.keyFrames;
            }
        }
        // Advances by the count in the segment's header, not by the records read, so an unreadable
        // table still uses up its numbers. After segments of 100 and 50 frames, the next one
        // starts at frame 150 even if the table of the 50 could not be read.
        videoFramesSeen_ += view.videoCount;
        reportPayloads(index, "video", videoTally);

        std::vector<custommp4::AudioIndexRecord> audio;
        segment.audioTableRead = custommp4::audioRecordsOf(file_, index, audio);
        if (!segment.audioTableRead && audioFits)
            add("table_unreadable", index, segmentName(index) + ": the audio index table cannot be read");
        PayloadTally audioTally;
        for (std::uint32_t r = 0; r < audio.size(); ++r) {
            // The length of a sound payload is the recording-wide frame size. No 32-bit length
            // exceeds ~0u, so the limit for video frames never applies to sound here.
            audioTally.count(file_, audio[r].payloadPosition, report_.audioFrameSize, ~0u);
            noteTime("audio", report_.audioTimes, audioFramesSeen_ + r, audio[r].timeStamp, audioBackwards_,
                     firstAudioBackwards_);
            audioStamps_.push_back(audio[r].timeStamp);
        }
        audioFramesSeen_ += view.audioCount;
        reportPayloads(index, "audio", audioTally);
        return segment;
    }

    // Needs the stamps and backward counts of all segments, so it runs after the last one.
    void checkWhole() {
        if (videoBackwards_ != 0)
            add("video_time_backwards", std::nullopt,
                std::to_string(videoBackwards_) + " video time stamps go backwards; the first: " + firstVideoBackwards_);
        if (audioBackwards_ != 0)
            add("audio_time_backwards", std::nullopt,
                std::to_string(audioBackwards_) + " audio time stamps go backwards; the first: " + firstAudioBackwards_);
        if (report_.videoFrames == 0) add("no_video", std::nullopt, "the recording holds no video frame");
        if (report_.hasSound && report_.audioFrameSize > kPlayerAudioBuffer)
            add("frame_too_large", std::nullopt,
                "audio frames of " + std::to_string(report_.audioFrameSize) + " bytes are longer than the player's " +
                    std::to_string(kPlayerAudioBuffer) + "-byte buffer: the player plays no sound");
        if (report_.hasSound && report_.samplesPerAudioFrame == 0)
            add("audio_frame_size", std::nullopt,
                "audio frames of " + std::to_string(report_.audioFrameSize) + " bytes cannot hold a voice frame");

        std::optional<std::uint32_t> last = report_.videoTimes.last;
        // Either stream may end later, or be missing; the later of the two last stamps stands for
        // the end of the recording.
        if (report_.audioTimes.last && (!last || *report_.audioTimes.last > *last)) last = report_.audioTimes.last;
        if (!last || report_.segments.empty()) return;
        // Worked out in signed 64 bits, since a damaged file may put the last frame before the
        // start. With a start of 5000 and a last stamp of 65000 the frame lies at 60000: a
        // duration of 57000 is 3000 off and reported, while 62000 is exactly 2000 off and passes.
        const std::int64_t lastFrame = std::int64_t{*last} - report_.segments.front().view.startTime;
        const std::int64_t gap = lastFrame - std::int64_t{report_.durationMs};
        if (gap > std::int64_t{kDurationSlackMs} || -gap > std::int64_t{kDurationSlackMs})
            add("duration_mismatch", std::nullopt,
                "the duration is " + std::to_string(report_.durationMs) + " ms but the last frame lies at " +
                    std::to_string(lastFrame) + " ms from the start");
    }

    // Sound missing between consecutive sound frames, as the player finds
    // it: a frame lasts its samples' time, and a frame that begins kSoundHoleMs
    // or more after the one before ended follows a hole, which the player
    // fills with silence. A hole around a gap of the time line is the gap's.
    void findSoundHoles() {
        // Without samples a frame would last 0 ms, and the division by frameMs below would have no
        // meaning.
        if (report_.samplesPerAudioFrame == 0) return;
        const double frameMs = report_.samplesPerAudioFrame / custommp4::kVoiceSamplesPerStampMs;
        for (std::size_t k = 1; k < audioStamps_.size(); ++k) {
            const std::uint32_t before = audioStamps_[k - 1], next = audioStamps_[k];
            // Repeated or backward stamps leave no room for a hole, and the unsigned subtraction
            // below would wrap on a backward one.
            if (next <= before) continue;
            const double missingMs = (next - before) - frameMs;
            if (missingMs < custommp4::kSoundHoleMs) continue;
            // True when the two spans overlap or just touch. Sound frames at 4980 and 20010
            // enclose a gap from 5000 to 20000, so that silence is not listed a second time.
            const bool aroundGap = std::any_of(report_.gaps.begin(), report_.gaps.end(), [&](const TimeLineGap& gap) {
                return gap.after >= before && gap.before <= next;
            });
            if (aroundGap) continue;
            const auto from = static_cast<std::uint32_t>(before + std::lround(frameMs));
            // With frames of 20 ms, 980 ms missing make 49 frames. A hole shorter than half a
            // frame would round to 0, so at least 1 is given.
            const auto frames = static_cast<std::uint32_t>(std::max(1L, std::lround(missingMs / frameMs)));
            report_.soundHoles.push_back({from, next, frames});
        }
    }

    CustomMp4File* file_;
    ProbeReport& report_;
    std::vector<std::uint32_t> videoStamps_;  // in stored order
    std::vector<std::uint32_t> audioStamps_;
    // Frames in the segments already probed, which is the number of the next segment's first
    // frame.
    std::uint32_t videoFramesSeen_ = 0;
    std::uint32_t audioFramesSeen_ = 0;
    std::uint32_t videoBackwards_ = 0;
    std::uint32_t audioBackwards_ = 0;
    bool chainBroken_ = false;
    std::string firstVideoBackwards_;
    std::string firstAudioBackwards_;
};

}  // namespace

const char* ProbeReport::statusName() const {
    switch (exitStatus()) {
        case 0: return "sound";
        case 1: return "damaged";
        default: return "unreadable";
    }
}

std::optional<std::string> wallClock(const ProbeReport& report, std::uint32_t stampMs, bool iso,
                                     std::int64_t correctionMs) {
    if (report.header.file.creationTime == 0) return std::nullopt;
    // The creation time belongs to startMs, so only the stamp's distance from it is added.
    // Creation at 1700000000 s, a start of 5000 and a stamp of 6500 give 22:13:21.500; a
    // correction of -3600000 makes that 21:13:21.500.
    const std::int64_t ms = std::int64_t{report.header.file.creationTime} * 1000 + std::int64_t{stampMs} -
                            report.startMs + correctionMs;
    // Rounds down for times before 1970 as well, where plain division would round towards zero.
    // For -1 ms this gives second -1 and leaves 999 ms, so the milliseconds printed below stay
    // within 0 to 999.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    if (gmtime_r(&seconds, &parts) == nullptr) return std::nullopt;
    char date[32] = {};
    std::strftime(date, sizeof date, iso ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &parts);
    char text[48] = {};
    std::snprintf(text, sizeof text, "%s.%03d%s", date, static_cast<int>(ms - std::int64_t{seconds} * 1000),
                  iso ? "Z" : " UTC");
    return std::string(text);
}

std::string correctedClockText(std::int64_t correctionMs) {
    return "the recorder's clock as stored, corrected by " + recording_set::clockCorrectionText(correctionMs);
}

// Starts from the video times and widens them by the sound's. A stream without frames changes
// nothing, and both ends stay empty if neither has any.
StreamTimes frameTimes(const ProbeReport& report) {
    StreamTimes times = report.videoTimes;
    const auto& sound = report.audioTimes;
    if (sound.first && (!times.first || *sound.first < *times.first)) times.first = sound.first;
    if (sound.last && (!times.last || *sound.last > *times.last)) times.last = sound.last;
    return times;
}

ProbeReport probeRecording(const std::string& path) {
    ProbeReport report;
    report.path = path;
    // Set up before the file is opened, so that it is in place for what the library prints on a
    // failed open too.
    ContainerMessages messages;
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file != nullptr) {
        report.opened = true;
        Prober(file, report).run();
        custommp4_close(file);
    }
    // Finished after the file is closed and before whyNotOpened, which takes the collected lines
    // to explain the failure.
    report.containerMessages = messages.finish();
    if (!report.opened)
        report.problems.push_back({"cannot_open", std::nullopt, whyNotOpened(path, report.containerMessages)});
    return report;
}

}  // namespace halvera::tools
