// What a test needs of a playback context that no operation gives it: the
// audio loop's run flag, seek posts and the wait for the time line, for
// tests that run the audio loop by hand as play, stop and the operations
// would drive it.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/playback_context.h"

namespace halvera::playback {

struct PlaybackContextAccess {
    // What play raises and stop lowers.
    static void setAudioRunFlag(PlaybackContext& context, bool up) { context.audioRunFlag_ = up ? 1 : 0; }
    // What play sets as a run starts.
    static void expectTimeLine(PlaybackContext& context) { context.timeLineComing_ = true; }
    // What requestSeek posts to the audio loop alone.
    static void postAudioSeek(PlaybackContext& context, std::int32_t timeMs) { context.audioSeek_.post(timeMs); }
};

// A seek request as the design writes it: 0 for none, 1 for time 0, else the time.
inline std::int32_t postedAsDesigned(const std::optional<std::int32_t>& timeMs) {
    if (!timeMs) return 0;
    return *timeMs == 0 ? 1 : *timeMs;
}

// The tick of the picture on the open time line; 0 while none is open.
inline std::uint32_t shownTick(const PlaybackContext& context) {
    const std::optional<PicturePoint> point = context.pictureTimeLine().current();
    return point ? point->tickMs : 0u;
}

}  // namespace halvera::playback
