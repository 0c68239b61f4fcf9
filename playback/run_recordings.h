// What a run plays: one recording as it stands, or a chain of recordings
// played one after another on one time line, each over a part of its
// stamps, so that the picture and the sound go on from one to the next
// without the run starting over.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace halvera::playback {

// One recording of a chain: its stamps [fromStamp, toStamp) play from run
// time `runFromMs` on. A chain's links follow one another: each begins
// where the one before it ends.
struct ChainLink {
    std::string path;
    std::uint32_t fromStamp = 0;
    std::uint32_t toStamp = 0;
    std::uint32_t runFromMs = 0;
    bool hasSound = true;  // as its header says: a link without sound is not opened for it

    std::uint32_t runToMs() const { return runFromMs + (toStamp - fromStamp); }
};

struct RunRecordings {
    RunRecordings() = default;
    // A run of one recording is named by its path.
    RunRecordings(std::string onePath) : path(std::move(onePath)) {}  // NOLINT(google-explicit-constructor)
    explicit RunRecordings(std::vector<ChainLink> links)
        : path(links.empty() ? std::string() : links.front().path), chain(std::move(links)) {}

    std::string path;              // a run of one recording, or a chain's first
    std::vector<ChainLink> chain;  // played instead of `path` when not empty

    bool isChain() const { return !chain.empty(); }
    // The recording the run opens first, and names when it cannot.
    const std::string& firstPath() const { return path; }
};

}  // namespace halvera::playback
