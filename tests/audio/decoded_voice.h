// The sound that reached the device, read back as numbered frames. Frame k
// of the numbered recordings decodes to 321 samples that all hold
// kNumberedFirstSample + k, so a steady run of one level tells which frame
// is being heard, even after the sound was resampled to follow the picture
// (resampling only blurs the few samples where one level steps to the next).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvera::audio::testing {

// One frame heard: its number, where it starts in the played sound, and
// how many samples it lasted.
struct HeardFrame {
    std::int32_t frame;
    std::size_t start;
    std::size_t length;
};

// A run of one level at least this long is a frame heard; 321 samples
// resampled within a few percent stay far above it.
inline constexpr std::size_t kShortestHeardFrame = 200;
// A run longer than this holds a frame played twice.
inline constexpr std::size_t kLongestHeardFrame = 400;

// The frames heard, in the order heard. A frame that the device played in
// two parts, with silence between (it ran dry for a moment), counts once,
// with the length of both parts.
inline std::vector<HeardFrame> heardFrames(const std::vector<std::int16_t>& played, std::int16_t firstLevel) {
    std::vector<HeardFrame> runs;
    bool onlySilenceSinceLast = false;
    std::size_t at = 0;
    while (at < played.size()) {
        std::size_t end = at + 1;
        while (end < played.size() && played[end] == played[at]) ++end;
        if (played[at] >= firstLevel) {
            const std::int32_t frame = played[at] - firstLevel;
            if (!runs.empty() && runs.back().frame == frame && onlySilenceSinceLast) {
                runs.back().length += end - at;
            } else {
                runs.push_back({frame, at, end - at});
            }
            onlySilenceSinceLast = true;
        } else if (played[at] != 0) {
            onlySilenceSinceLast = false;  // the blur between two levels
        }
        at = end;
    }
    std::vector<HeardFrame> heard;
    for (const HeardFrame& run : runs)
        if (run.length >= kShortestHeardFrame) heard.push_back(run);
    return heard;
}

// Silence between two heard frames.
inline std::size_t silenceBetween(const std::vector<std::int16_t>& played, const HeardFrame& before,
                                  const HeardFrame& after) {
    std::size_t silent = 0;
    for (std::size_t at = before.start + before.length; at < after.start; ++at)
        if (played[at] == 0) ++silent;
    return silent;
}

// Samples the device takes at a time: a silence this long is the device running dry.
inline constexpr std::size_t kDeviceBufferSamples = 256;
// Frames skipped at least when the sound jumps to catch up with the picture.
inline constexpr std::int32_t kCatchUpFrames = 3;

// True when `played` holds the frames of `heard` one after the other, each
// once and whole: no frame played twice (a longer run, the same number
// again, or an older one) and none skipped; and no silence between the
// first frame heard and the last. With `underrunsAllowed`, for a loaded
// machine whose audio thread may wake too late (or whose SDL disk device
// plays more than the 2% band slower than the clock), the device may run
// dry for a moment, and the sound may jump ahead to catch up with the
// picture: after such a silence, or by three frames or more at once (the
// jump made when sound and picture drift 120 ms apart). A frame or two
// lost in the middle of the sound still fails.
inline bool heardWithoutGapOrRepeat(const std::vector<std::int16_t>& played, const std::vector<HeardFrame>& heard,
                                    bool underrunsAllowed = false) {
    if (heard.empty()) return false;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (heard[i].length > kLongestHeardFrame && i + 1 < heard.size()) return false;
        if (i == 0) continue;
        if (heard[i].frame <= heard[i - 1].frame) return false;
        const std::size_t silent = silenceBetween(played, heard[i - 1], heard[i]);
        if (silent > 0 && !underrunsAllowed) return false;
        const std::int32_t skipped = heard[i].frame - heard[i - 1].frame - 1;
        const bool catchUp = underrunsAllowed && (silent >= kDeviceBufferSamples || skipped >= kCatchUpFrames);
        if (skipped > 0 && !catchUp) return false;
    }
    return true;
}

}  // namespace halvera::audio::testing

namespace halvera::audio::testing {

// "frame:length" of each frame heard, with the silence between, for failure messages.
inline std::string describeHeard(const std::vector<std::int16_t>& played, const std::vector<HeardFrame>& heard) {
    std::string text;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (i > 0) {
            std::size_t silent = 0;
            for (std::size_t at = heard[i - 1].start + heard[i - 1].length; at < heard[i].start; ++at)
                silent += played[at] == 0 ? 1 : 0;
            if (silent > 0) text += "(silence " + std::to_string(silent) + ") ";
        }
        text += std::to_string(heard[i].frame) + ":" + std::to_string(heard[i].length) + " ";
    }
    return text;
}

}  // namespace halvera::audio::testing
