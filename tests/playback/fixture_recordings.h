// The recordings the playback tests play.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"

namespace halvera::playback::test {

// The access units of the test pattern that the recordings are made of.
std::vector<recmaker::AccessUnit> patternUnits();
// Writes the recording that `make` gives once per test program, under a
// name of its own in the temporary folder, removed when the program ends.
std::string madeOnce(const std::string& name, const std::function<recmaker::Recording()>& make);

// 4 s at 25 frames/s (frames at 0, 40, ..., 3960 ms), 352x288, key frames
// every 2 s, segments of 50 frames; its duration is 4000 ms, so the last
// frame lies before the end time.
std::string patternRecording();
// The same frames in a recording whose duration is the time stamp of its
// last frame (3960 ms): it ends by itself after that frame.
std::string recordingEndingAtLastFrame();
// The pattern's frames in one segment, whose time stamps step back after
// the third frame (0, 40, 80, then 20, 60, ...): the third frame's delta
// is close to 2^32 ms.
std::string recordingSteppingBack();
// A recording with audio frames and no video frame.
std::string recordingWithoutVideo();
// The pattern recording on a time line that starts an hour in: its first
// segment starts, and its first frame lies, at kLateOriginMs.
std::string recordingStartingLate();
// The pattern recording without its first kSkippedFrames frames: the video
// starts between key frames (its first frame at 400 ms, time line from 0),
// and the first frame that can be decoded is the key frame at 2000 ms.
std::string recordingStartingBetweenKeyFrames();
// 6 s of the pattern as a High-profile stream with three B-frames, stored in
// decode order with frames stamped 0, 40, ..., 5960 ms; duration 6000 ms.
std::string recordingWithBFrames();
// The access units of that stream, in decode order.
std::vector<recmaker::AccessUnit> bFrameUnits();

// `seconds` of the pattern (its 4 s repeated) at 25 frames/s, 352x288,
// segments of 50 frames, whose index marks a key frame every `groupSeconds`
// (a multiple of 2: the stream itself has a key frame every 2 s, and the
// ones not marked are read as any other frame).
std::string recordingWithGroupsOf(std::uint32_t groupSeconds, std::uint32_t seconds);

// A recording whose picture size changes, as when a recorder's settings
// change mid-recording: 2 s of the pattern at 352x288 (frames at 0 to
// 1960 ms), then 2 s of it at 704x576 (2000 to 3960 ms), segments of 50
// frames; the header gives the first size.
std::string recordingChangingSize();
inline constexpr std::int32_t kSizeChangeMs = 2000;
// Ten frames of a 352x288 stream that signals BT.709 colours in the full range.
std::string recordingSignallingBt709FullRange();

inline constexpr std::uint32_t kLateOriginMs = 3'600'000;
inline constexpr std::uint32_t kSkippedFrames = 10;
inline constexpr std::int32_t kBFrameRecordingFrames = 150;

inline constexpr std::int32_t kPatternFrames = 100;
inline constexpr std::int32_t kFrameSpacingMs = 40;
inline constexpr std::int32_t kKeyFrameSpacingMs = 2000;

// Polls `done` until it holds or `limit` has passed.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace halvera::playback::test
