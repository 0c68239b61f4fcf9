// What the audio loop did, in order: the operations on its sink and the
// waits it asked its clock for, in one log.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "playback/audio_sink.h"
#include "playback/loop_clock.h"
#include "tests/playback/voice_recordings.h"

namespace halvera::playback::test {

class AudioEventLog {
public:
    void add(std::string event) {
        const std::lock_guard<std::mutex> hold(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return events_;
    }
    bool has(const std::string& event) const {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// A sink that logs every operation; a write is logged as "write <bytes>
// frame <k>", k being the number of the numbered voice frame it holds
// ("write 0" for an empty one). At stop it notes whether the recording was
// still open.
class RecordingAudioSink final : public AudioSink {
public:
    explicit RecordingAudioSink(AudioEventLog& log) : log_(log) {}
    void watchRecording(std::string path) { recording_ = std::move(path); }

    void open() override { log_.add("open"); }
    void setFormat(std::int16_t bits, std::int32_t rate) override {
        log_.add("setFormat " + std::to_string(bits) + " " + std::to_string(rate));
    }
    void start() override { log_.add("start"); }
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override {
        std::string event = "write " + std::to_string(count);
        std::int32_t number = -1;
        if (count >= 2) {
            number = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8) - kNumberedFirstSample;
            event += " frame " + std::to_string(number);
        }
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            writes_.push_back(number);
        }
        log_.add(std::move(event));
    }
    void stop() override {
        recordingOpenAtStop_ = !recording_.empty() && fileIsOpen(recording_);
        log_.add("stop");
    }
    void close() override { log_.add("close"); }

    // The frame numbers written, in order; -1 for an empty write.
    std::vector<std::int32_t> writtenFrames() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return writes_;
    }
    std::size_t writeCount() const { return writtenFrames().size(); }
    bool recordingOpenAtStop() const { return recordingOpenAtStop_; }

private:
    AudioEventLog& log_;
    std::string recording_;
    mutable std::mutex mutex_;
    std::vector<std::int32_t> writes_;
    std::atomic<bool> recordingOpenAtStop_{false};
};

inline const char* waitName(LoopWait kind) {
    switch (kind) {
        case LoopWait::FramePacing: return "FramePacing";
        case LoopWait::Pause: return "Pause";
        case LoopWait::EmptyRead: return "EmptyRead";
        case LoopWait::PictureDue: return "PictureDue";
        case LoopWait::AudioPacing: return "AudioPacing";
    }
    return "?";
}

// Logs each wait as "wait <kind> <ms>" and leaves the waiting to another clock.
class LoggingClock final : public LoopClock {
public:
    LoggingClock(LoopClock& inner, AudioEventLog& log) : inner_(inner), log_(log) {}
    std::uint32_t tickMs() override { return inner_.tickMs(); }
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
              const WaitCutShort& cutShort) override {
        log_.add(std::string("wait ") + waitName(kind) + " " + std::to_string(ms));
        inner_.wait(kind, fromTick, ms, waker, cutShort);
    }

private:
    LoopClock& inner_;
    AudioEventLog& log_;
};

}  // namespace halvera::playback::test
