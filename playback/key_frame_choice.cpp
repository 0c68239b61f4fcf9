/*
 * Judges one frame at a time from its rate and lags plus a flag carried over from earlier frames,
 * so frames must come in stored order.
 */
#include "playback/key_frame_choice.h"

#include "playback/rate_ladder.h"

namespace halvera::playback {

FrameChoice KeyFrameChoice::choose(const FrameAtRead& frame) {
    const bool fast = frame.rate >= kKeyFramesOnlyRate;
    const bool behind = !frame.stepping && frame.paceLagMs > kCatchUpLagMs;
    if (frame.keyFrame) {
        if (frame.seeking) {
            keyFramesOnly_ = false;
            return FrameChoice::Decode;
        }
        keyFramesOnly_ = fast || behind;
        // A late key frame is passed over while the screen changed recently.
        const bool late = !frame.stepping && frame.lagMs + frame.decodeMs > 0;
        // With lagMs -10 and decodeMs 15 the sum is 5, so the frame is late: shown 30 ms ago it is
        // passed over, at 50 ms decoded.
        if (keyFramesOnly_ && late && frame.sinceShownMs < kLateKeyFrameGapMs) return FrameChoice::PassOver;
        return FrameChoice::Decode;
    }
    if (frame.seeking && !keyFramesOnly_) return FrameChoice::Decode;
    if (!keyFramesOnly_ && (fast || behind) && !frame.seeking) keyFramesOnly_ = true;
    return keyFramesOnly_ ? FrameChoice::PassOver : FrameChoice::Decode;
}

}  // namespace halvera::playback
