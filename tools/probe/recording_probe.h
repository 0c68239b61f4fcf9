// What halvera-probe finds in a recording: the header objects, the
// segments, the totals, the key frames, the sound, and what is wrong with a
// damaged file. Everything is taken from the container library's handle;
// nothing here reads the file's bytes itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "container/custommp4_inspect.h"
#include "container/custommp4_limits.h"
#include "container/custommp4_outline.h"
#include "tools/common/time_line_gaps.h"

namespace halvera::tools {

// Where a read is refused, the longest video frame any reader accepts, and
// what the player's audio buffer holds.
inline constexpr std::int64_t kReadLimit = CUSTOMMP4_MAX_DATA_POSITION;
inline constexpr std::uint32_t kLongestVideoFrame = CUSTOMMP4_MAX_FRAME_LENGTH;
inline constexpr std::uint32_t kPlayerAudioBuffer = custommp4::kAudioFrameBufferSize;
// A duration further than this from the time of the last frame is reported.
inline constexpr std::uint32_t kDurationSlackMs = 2000;

struct Problem {
    std::string kind;               // a stable identifier, see the JSON documentation
    std::optional<std::uint32_t> segment;  // index of the segment concerned
    std::string message;
};

struct SegmentReport {
    custommp4::SegmentView view;
    bool videoTableRead = false;
    bool audioTableRead = false;
    std::uint32_t keyFrames = 0;
};

struct KeyFrame {
    std::uint32_t frame = 0;  // video frame number over the whole recording
    std::uint32_t time = 0;   // its time stamp in milliseconds
};

// Sound missing between two stored sound frames: the time after the frame
// before ends and the time the next frame begins.
struct SoundHole {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t missingFrames = 0;  // about as many frames' length
    std::uint32_t lengthMs() const { return to - from; }
};

struct StreamTimes {
    std::optional<std::uint32_t> first;
    std::optional<std::uint32_t> last;
};

struct ProbeReport {
    std::string path;
    bool opened = false;
    std::vector<std::string> containerMessages;  // lines the container library printed
    std::int64_t fileSize = 0;

    custommp4::HeaderObjects header;
    std::vector<SegmentReport> segments;
    std::uint32_t videoFrames = 0;
    std::uint32_t audioFrames = 0;
    std::uint32_t durationMs = 0;  // counted from startMs
    // Where the time line begins: the first segment's start time. Recorders
    // stamp frames on their own clock, so it need not be 0.
    std::uint32_t startMs = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<KeyFrame> keyFrames;
    // The longest video frame in the index, in bytes.
    std::uint32_t longestVideoFrame = 0;
    StreamTimes videoTimes;
    StreamTimes audioTimes;
    bool hasSound = false;
    std::uint32_t audioFrameSize = 0;
    std::uint32_t samplesPerAudioFrame = 0;  // of a voice frame of that size
    // Where neither stream has a frame for more than 10 s, in time order.
    std::vector<TimeLineGap> gaps;
    // Where sound frames are missing between two stored ones, in stored
    // order, outside the gaps of the time line.
    std::vector<SoundHole> soundHoles;

    std::vector<Problem> problems;

    // The recording's outline (custommp4_outline.h) as told from what the
    // probe read, the same as reading it would give, so that a folder's
    // recordings are opened once. Nothing when the probe could not read the
    // index records at the chain's ends that the outline takes (or could
    // not open the recording): reading the outline may then still give one.
    std::optional<custommp4::RecordingOutline> outline;

    // 0 sound, 1 damaged but opens, 2 cannot be opened.
    int exitStatus() const { return !opened ? 2 : problems.empty() ? 0 : 1; }
    const char* statusName() const;  // "sound", "damaged", "unreadable"
};

ProbeReport probeRecording(const std::string& path);

// The wall-clock time (UTC) of the frame stamped `stampMs`, from the
// header's creation time, which is the time of the time line's start, and
// shifted by a correction of the recorder's clock of `correctionMs`;
// `iso`: "2023-11-14T22:13:20.000Z", else "2023-11-14 22:13:20.000 UTC".
// Nothing when the header gives no creation time.
std::optional<std::string> wallClock(const ProbeReport& report, std::uint32_t stampMs, bool iso,
                                     std::int64_t correctionMs = 0);
// The first and last frame of either stream.
StreamTimes frameTimes(const ProbeReport& report);

// What the text forms say of the times of day under a correction of the
// recorder's clock: "the recorder's clock as stored, corrected by -01:00:00".
std::string correctedClockText(std::int64_t correctionMs);

// Full description, as halvera-probe prints it, its times of day corrected
// by `correctionMs` (and saying so when that is not 0).
std::string textReport(const ProbeReport& report, std::int64_t correctionMs = 0);
// A few lines: picture, duration, frame counts, sound, state.
std::string shortTextReport(const ProbeReport& report);
// The documented JSON shape for several recordings.
std::string jsonReport(const std::vector<ProbeReport>& reports);

}  // namespace halvera::tools
