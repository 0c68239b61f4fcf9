// What SDL's disk driver wrote: the sound that reached the device.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/audio/decoded_voice.h"

namespace halvera::audio::testing {

inline std::vector<std::int16_t> readDiskAudio(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(raw.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// The heard frames cut where the numbering goes back: a seek back, or a
// frame repeated.
inline std::vector<std::vector<HeardFrame>> heardStretches(const std::vector<HeardFrame>& heard) {
    std::vector<std::vector<HeardFrame>> stretches;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (i == 0 || heard[i].frame <= heard[i - 1].frame) stretches.emplace_back();
        stretches.back().push_back(heard[i]);
    }
    return stretches;
}

}  // namespace halvera::audio::testing
