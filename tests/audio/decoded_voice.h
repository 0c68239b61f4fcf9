// The sound of a recording as the audio loop makes it: every audio frame's
// first 168 bytes decoded by the voice-codec kit, frame by frame.
#pragma once

#include <custommp4.h>
#include <voice_codec.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace halvera::audio::testing {

using PcmFrame = std::vector<std::int16_t>;

inline std::vector<PcmFrame> decodedVoiceFrames(const std::string& path) {
    std::vector<PcmFrame> frames;
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) return frames;
    VoiceDecoderState state{};
    VOICE_DecReset(&state, VOICE_CODEC_IMA_ADPCM);
    std::array<std::uint8_t, 172> buffer{};
    std::uint32_t stamp = 0;
    std::uint32_t delta = 0;
    while (custommp4_read_audio_frame(file, buffer.data(), buffer.size(), &stamp, &delta) > 0) {
        VoiceFrame frame{};
        std::copy_n(buffer.begin(), 168, reinterpret_cast<std::uint8_t*>(&frame));
        std::array<std::int16_t, 642> pcm{};
        std::int16_t samples = 0;
        if (VOICE_DecodeFrame(&state, &frame, pcm.data(), &samples) == 0)
            frames.emplace_back(pcm.begin(), pcm.begin() + samples);
    }
    custommp4_close(file);
    return frames;
}

// How many of `frames` stand whole in `played`, in order, with nothing but
// silence before, between and after them. When the output was stopped in
// the middle of a frame, `cutShortAllowed` lets the frame after the last
// whole one stand cut short before the silence at the end. -1 when
// something else was played: a frame cut short elsewhere, repeated, out of
// order, or unknown sound.
inline int framesPlayedInOrder(const std::vector<std::int16_t>& played, const std::vector<PcmFrame>& frames,
                               bool cutShortAllowed = false) {
    std::size_t at = 0;
    std::size_t found = 0;
    for (; found < frames.size(); ++found) {
        const PcmFrame& frame = frames[found];
        bool matched = false;
        while (at + frame.size() <= played.size()) {
            if (std::equal(frame.begin(), frame.end(), played.begin() + static_cast<std::ptrdiff_t>(at))) {
                matched = true;
                break;
            }
            if (played[at] != 0) break;
            ++at;
        }
        if (!matched) break;
        at += frame.size();
    }
    if (cutShortAllowed && found < frames.size()) {
        const PcmFrame& next = frames[found];
        while (at < played.size() && played[at] == 0) ++at;
        for (std::size_t i = 0; i < next.size() && at < played.size() && played[at] == next[i]; ++i) ++at;
    }
    for (; at < played.size(); ++at)
        if (played[at] != 0) return -1;
    return static_cast<int>(found);
}

}  // namespace halvera::audio::testing
