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

// True when `played` holds the frames of `heard` one after the other, each
// once and whole, with no frame skipped or played twice (a longer run, or
// the same number again), and no more than `allowedSilence` samples of
// silence between the first frame heard and the last (0: none at all).
inline bool heardWithoutGapOrRepeat(const std::vector<std::int16_t>& played, const std::vector<HeardFrame>& heard,
                                    std::size_t allowedSilence = 0) {
    if (heard.empty()) return false;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (heard[i].length > kLongestHeardFrame && i + 1 < heard.size()) return false;
        if (i > 0 && heard[i].frame != heard[i - 1].frame + 1) return false;
    }
    std::size_t silent = 0;
    for (std::size_t at = heard.front().start; at < heard.back().start; ++at)
        if (played[at] == 0) ++silent;
    return silent <= allowedSilence;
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
