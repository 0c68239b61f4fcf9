// Plays a recording with sound through the whole player path (both loops,
// the audio output, the graph and the renderer) on SDL's disk driver, and
// watches the file the driver writes. Voice frame k of the recording holds
// a steady level of 100 + k, so every sample that reaches the device tells
// which frame it belongs to. Prints:
//   - the delay from AudioOutput::writePcm of a frame to the moment its first
//     sample reaches the device;
//   - the offset between sound and picture (the time stamp of the sound
//     reaching the device minus that of the picture shown, the picture's
//     stamp moved on by the time since it changed, at most one frame) over
//     one second at 5 s, 1 minute and 10 minutes; and the same as heard,
//     when the player takes a buffer the device has taken to play a
//     buffer's time later (SDL's disk driver writes it at once, a sound
//     server or a sound card plays it later still);
//   - underruns: silence reaching the device between two sounding frames.
//
// usage: bench_audio [SECONDS]   (600 unless given; the figures at 10
// minutes appear only on a run that long)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_output_sink.h"
#include "bench/audio/headless_playback.h"
#include "container/custommp4.h"
#include "platform/voice/voice_codec.h"
#include "playback/audio_loop.h"
#include "playback/forwarding_audio_sink.h"
#include "playback/playback_context.h"
#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"
#include "tools/recmaker/recording_plan.h"

namespace {

namespace fs = std::filesystem;
using namespace halvera;
using Clock = std::chrono::steady_clock;

constexpr std::int16_t kFirstLevel = 100;
constexpr std::int16_t kSamplesPerFrame = 321;
// The device takes 256 samples at a time: 32 ms at 8000 Hz.
constexpr double kDeviceBufferMs = 32;

using bench::NullPresenter;
using bench::NullWindow;

// Notes the moment each numbered frame is written.
class TimedSink final : public playback::ForwardingAudioSink {
public:
    explicit TimedSink(playback::AudioSink& inner, std::size_t frames)
        : ForwardingAudioSink(inner), writtenAt_(frames) {}
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override {
        const auto now = Clock::now();
        if (count >= 2) {
            const int frame = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8) - kFirstLevel;
            const std::lock_guard<std::mutex> hold(mutex_);
            if (frame >= 0 && static_cast<std::size_t>(frame) < writtenAt_.size()) writtenAt_[static_cast<std::size_t>(frame)] = now;
        }
        ForwardingAudioSink::writePcm(bytes, count);
    }

    Clock::time_point writtenAt(std::size_t frame) {
        const std::lock_guard<std::mutex> hold(mutex_);
        return writtenAt_[frame];
    }

private:
    std::mutex mutex_;
    std::vector<Clock::time_point> writtenAt_;
};

std::vector<std::vector<std::uint8_t>> levelFrames(std::size_t count) {
    VoiceEncoderState state{};
    VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM);
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t k = 0; k < count; ++k) {
        std::array<std::int16_t, kSamplesPerFrame> level{};
        level.fill(static_cast<std::int16_t>(kFirstLevel + static_cast<std::int16_t>(k)));
        VoiceFrame frame{};
        std::int16_t bytes = 0;
        VOICE_EncodeFrame(&state, level.data(), kSamplesPerFrame, &frame, &bytes);
        const auto* first = reinterpret_cast<const std::uint8_t*>(&frame);
        frames.emplace_back(first, first + bytes);
    }
    return frames;
}

std::vector<std::uint32_t> audioTimeStamps(const std::string& path) {
    std::vector<std::uint32_t> stamps;
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
    std::array<std::uint8_t, 256> buffer{};
    std::uint32_t stamp = 0;
    std::uint32_t delta = 0;
    while (file != nullptr && custommp4_read_audio_frame(file, buffer.data(), buffer.size(), &stamp, &delta) > 0)
        stamps.push_back(stamp);
    if (file != nullptr) custommp4_close(file);
    return stamps;
}

struct Percentiles {
    double median, p95, max;
};
Percentiles percentiles(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * 95 / 100], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(6, std::atoi(argv[1])) : 600;
    const fs::path scratch = fs::temp_directory_path() / ("halvera-bench-audio-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string recordingPath = (scratch / "levels.ifv").string();
    const std::string devicePath = (scratch / "device.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", devicePath.c_str(), 1);

    // The recording: the benchmark pictures cut to the run's length, 5 s
    // more, and numbered voice frames over the same time, 40 ms apart.
    std::ifstream in(HALVERA_BENCH_PICTURES, std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<recmaker::AccessUnit> units = recmaker::splitAccessUnits(stream);
    units.resize(std::min<std::size_t>(units.size(), static_cast<std::size_t>(seconds + 5) * 25));
    const std::size_t voiceFrames = units.size();
    recmaker::RecordingPlan plan;
    plan.width = 176;
    plan.height = 144;
    plan.framesPerSegment = 250;
    recmaker::Recording recording = recmaker::planRecording(plan, units, levelFrames(voiceFrames));
    // Stamped like the recorder's files: voice frames 40 ms apart, though
    // each holds 321 samples (40.125 ms at 8000 Hz).
    std::uint32_t voiceFrame = 0;
    for (recmaker::Segment& segment : recording.segments)
        for (recmaker::AudioFrame& frame : segment.audio) frame.timeStamp = 40 * voiceFrame++;
    recmaker::writeRecording(recordingPath, recording);
    const std::vector<std::uint32_t> stamps = audioTimeStamps(recordingPath);

    NullWindow window;
    NullPresenter presenter;
    audio::AudioOutput output;
    audio::AudioOutputSink outputSink(output);
    TimedSink sink(outputSink, stamps.size());
    playback::AudioLoop loop(sink);
    playback::PlaybackContext context(window, presenter, nullptr, &loop);
    context.setRecordingPath(recordingPath);
    const auto started = Clock::now();
    context.play();

    // Watch the device file: each new level's first sample gives a delay;
    // the sample at its end gives the sound's time stamp.
    std::vector<double> delays;
    // Offsets over one second at 5 s, 1 min and 10 min.
    const std::array<int, 3> offsetAt{5, 60, 600};
    std::array<std::vector<double>, 3> offsets;
    std::size_t underruns = 0;
    std::size_t silentRun = 0;
    int newestFrame = -1;
    std::int32_t pictureMs = -1;
    auto pictureChanged = Clock::now();
    std::ifstream device;
    std::vector<std::int16_t> samples;
    std::int16_t lastLevel = 0;
    std::size_t runLength = 0;
    std::array<char, 65536> chunk{};
    while (Clock::now() - started < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int32_t position = context.facts().positionMs;
        if (position != pictureMs) {
            pictureMs = position;
            pictureChanged = Clock::now();
        }
        if (!device.is_open()) {
            device.open(devicePath, std::ios::binary);
            if (!device.is_open()) continue;
        }
        device.clear();
        device.read(chunk.data(), chunk.size());
        const auto got = static_cast<std::size_t>(device.gcount());
        if (got < 2) continue;
        if (got % 2 != 0) device.seekg(-1, std::ios::cur);
        const auto now = Clock::now();
        // SDL's disk driver writes through a buffered file, so sound shows
        // up in blocks; the device took the block's last sample just now and
        // the earlier ones at its pace before.
        const std::size_t samplesRead = got / 2;
        for (std::size_t i = 0; i + 1 < got; i += 2) {
            std::int16_t level = 0;
            std::memcpy(&level, chunk.data() + i, 2);
            // Silence after the first sound and before the last frame: the device ran dry.
            if (level == 0) {
                if (newestFrame >= 0 && static_cast<std::size_t>(newestFrame) + 1 < stamps.size() && silentRun++ == 0) {
                    ++underruns;
                    std::fprintf(stderr, "underrun after frame %d at %.1f s\n", newestFrame,
                                 std::chrono::duration<double>(now - started).count());
                }
            } else {
                silentRun = 0;
            }
            if (level == lastLevel) {
                ++runLength;
                continue;
            }
            lastLevel = level;
            runLength = 1;
            // Resampling blurs the step between two levels; a frame counts
            // once, when it first sounds.
            const int frame = level - kFirstLevel;
            if (level != 0 && frame > newestFrame && static_cast<std::size_t>(frame) < stamps.size()) {
                newestFrame = frame;
                const auto written = sink.writtenAt(static_cast<std::size_t>(frame));
                if (written == Clock::time_point{}) continue;  // not written whole: dropped to catch up
                const double takenBeforeNowMs = static_cast<double>(samplesRead - 1 - i / 2) / 8.0;
                delays.push_back(std::chrono::duration<double, std::milli>(now - written).count() - takenBeforeNowMs);
            }
        }
        const int frame = lastLevel - kFirstLevel;
        if (lastLevel == 0 || frame < 0 || static_cast<std::size_t>(frame) >= stamps.size()) continue;
        // Sound in step plays a frame's 40 ms of stamps in 320 samples.
        const double soundMs = stamps[static_cast<std::size_t>(frame)] + static_cast<double>(runLength) / 8.0;
        const double shownMs = pictureMs + std::min(40.0, std::chrono::duration<double, std::milli>(now - pictureChanged).count());
        const double offset = soundMs - shownMs;
        const double elapsed = std::chrono::duration<double>(now - started).count();
        for (std::size_t k = 0; k < offsetAt.size(); ++k)
            if (elapsed >= offsetAt[k] - 1 && elapsed < offsetAt[k]) offsets[k].push_back(offset);
    }
    context.stop();

    const Percentiles delay = percentiles(delays);
    std::printf("frames reaching the device: %zu of %zu written in %d s\n", delays.size(), stamps.size(), seconds);
    std::printf("delay writePcm -> device (ms): median %.1f, p95 %.1f, max %.1f\n", delay.median, delay.p95, delay.max);
    for (std::size_t k = 0; k < offsetAt.size(); ++k) {
        if (offsets[k].empty()) continue;
        const Percentiles at = percentiles(offsets[k]);
        const double lowest = *std::min_element(offsets[k].begin(), offsets[k].end());
        std::printf("sound minus picture at %d s (ms, over 1 s): median %.1f, min %.1f, max %.1f\n", offsetAt[k],
                    at.median, lowest, at.max);
        std::printf("  heard a device buffer later, as the player counts: median %.1f, min %.1f, max %.1f\n",
                    at.median - kDeviceBufferMs, lowest - kDeviceBufferMs, at.max - kDeviceBufferMs);
    }
    std::printf("underruns (silence between two frames): %zu\n", underruns);
    std::array<double, 3> load{};
    getloadavg(load.data(), 3);
    std::printf("load average at the end: %.2f (1 min), %.2f (5 min), %u cores\n", load[0], load[1],
                std::thread::hardware_concurrency());
    std::printf("goals: offset as heard -60..+30 ms and not growing, delay p95 < 120 ms, no underrun\n");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
