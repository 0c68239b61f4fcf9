// Which stored frames the video loop decodes. Every frame at the designed
// rates while decoding keeps pace; key frames only from 16x on, and
// whenever the pictures fall behind the time line, so that the time line
// still moves at the chosen rate. Once a frame of a group is passed over,
// the rest of the group is too (its pictures would lack what they refer
// to), until the next key frame.
#pragma once

#include <cstdint>

namespace halvera::playback {

// Wall milliseconds the pictures may lag behind the time line before the
// loop passes over the rest of a group to catch up.
inline constexpr double kCatchUpLagMs = 200;
// Wall milliseconds within which a key frame that is (or would be) late is
// passed over, as long as a picture was shown that recently; a later one
// is shown, so that the screen changes at least that often.
inline constexpr std::uint32_t kLateKeyFrameGapMs = 50;

// What the loop knows of a frame it has just read.
struct FrameAtRead {
    double rate = 1.0;
    bool keyFrame = false;
    // Wall milliseconds the time line stands ahead of the frame's own time
    // (negative while the frame is early), at the current rate: whether a
    // key frame comes too late.
    double lagMs = 0;
    // Wall milliseconds since the next picture was due: whether decoding
    // keeps pace (time stamps that jump do not count).
    double paceLagMs = 0;
    // Wall milliseconds since the last picture was shown.
    std::uint32_t sinceShownMs = 0;
    // Wall milliseconds the last picture took to decode: a key frame that
    // would come after its time once decoded is late.
    std::uint32_t decodeMs = 0;
    // A seek passes over pictures before its place: every frame up to it is
    // decoded. A single step or a pause: the next frame that can be
    // decoded is.
    bool seeking = false;
    bool stepping = false;
};

enum class FrameChoice { Decode, PassOver };

class KeyFrameChoice {
public:
    FrameChoice choose(const FrameAtRead& frame);
    // After a seek the reader stands on a key frame with a fresh decoder.
    void restart() { keyFramesOnly_ = false; }
    bool keyFramesOnly() const { return keyFramesOnly_; }

private:
    bool keyFramesOnly_ = false;
};

}  // namespace halvera::playback
