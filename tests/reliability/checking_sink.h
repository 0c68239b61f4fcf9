// An audio sink for runs without a sound device: it counts the operations
// of the audio loop and checks that each run opens and closes it in order.
#pragma once

#include <atomic>
#include <cstdint>

#include "playback/audio_sink.h"

namespace halvera::reliability {

class CheckingSink final : public playback::AudioSink {
public:
    void open() override {
        if (open_.exchange(true)) ++misordered;
        ++opens;
    }
    void setFormat(std::int16_t, std::int32_t) override {
        if (!open_) ++misordered;
    }
    void start() override {
        if (!open_ || started_.exchange(true)) ++misordered;
        ++starts;
    }
    void writePcm(const std::uint8_t*, std::int32_t count) override {
        if (!started_) ++misordered;
        if (count > 0) ++soundFrames;
    }
    void stop() override {
        if (!started_.exchange(false)) ++misordered;
        ++stops;
    }
    void close() override {
        if (!open_.exchange(false) || started_) ++misordered;
        ++closes;
    }

    bool balanced() const { return opens == closes && starts == stops && misordered == 0 && !open_; }

    std::atomic<int> opens{0}, closes{0}, starts{0}, stops{0}, soundFrames{0}, misordered{0};

private:
    std::atomic<bool> open_{false};
    std::atomic<bool> started_{false};
};

}  // namespace halvera::reliability
