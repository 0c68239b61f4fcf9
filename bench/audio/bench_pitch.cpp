// Plays a recording of a steady 440 Hz tone through the whole player path
// (both loops, the audio output, the graph and the renderer) on SDL's disk
// driver, and measures the pitch of what the device played: the upward zero
// crossings of the driver's file, counted over every 0.5 s of samples
// (interpolated between samples). A pace that wanders is heard as a pitch
// that wanders. Prints the pitch's range and spread from 5 s on, and the
// machine's load, which the pace depends on.
//
// The voice frames are stamped like a recorder's: 40 ms apart, though each
// holds 321 samples, so the pace is always at work.
//
// usage: bench_pitch [SECONDS] [--series]   (65 unless given; --series also
//        prints the pitch of every 0.5 s)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_output_sink.h"
#include "bench/audio/headless_playback.h"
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

// At 8000 samples a second this lasts 40.125 ms, while the stamps advance by 40 ms. The sound
// therefore falls 0.125 ms further behind its stamps with each frame, and a pace about 0.31% fast
// (321 / 320) is needed to keep up.
constexpr std::int16_t kSamplesPerFrame = 321;
constexpr double kToneHz = 440;
constexpr int kRate = 8000;
// Half a second, 4000 samples. A 440 Hz tone has about 220 upward crossings in it.
constexpr int kWindowSamples = kRate / 2;

using bench::NullPresenter;
using bench::NullWindow;

// Passes everything on, noting the paces the loop sets and its jumps.
class WatchedSink final : public playback::ForwardingAudioSink {
public:
    explicit WatchedSink(playback::AudioSink& inner)
        : ForwardingAudioSink(inner), started_(std::chrono::steady_clock::now()) {}
    // The clock runs from the making of the sink, so the paces of the first five seconds, while
    // playback settles, stay out of the range. They are still passed on; dropping them would
    // change the playback being measured.
    void setPlaybackRatio(double ratio) override {
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        if (at >= 5) {
            lowest = std::min(lowest, ratio);
            highest = std::max(highest, ratio);
        }
        ForwardingAudioSink::setPlaybackRatio(ratio);
    }
    // Counts from the start of the run, without the five-second limit that the paces have.
    void flush() override {
        ++flushes;
        ForwardingAudioSink::flush();
    }

    // These start values lie outside the range of real paces, so the first one noted replaces
    // both.
    double lowest = 1e9;
    double highest = 0;
    int flushes = 0;

private:
    std::chrono::steady_clock::time_point started_;
};

// `count` voice frames of one continuous tone.
std::vector<std::vector<std::uint8_t>> toneFrames(std::size_t count) {
    // One encoder state serves the whole tone, because ADPCM codes each sample against a
    // prediction from those before it. A fresh state per frame would disturb the wave at every
    // frame's start.
    VoiceEncoderState state{};
    VOICE_EncReset(&state, VOICE_CODEC_IMA_ADPCM);
    std::vector<std::vector<std::uint8_t>> frames;
    // Runs on across the frames to keep the phase continuous. A frame holds 440 * 321 / 8000 =
    // 17.655 periods, so starting again at zero would put a break in the wave every 40 ms.
    std::size_t sample = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::array<std::int16_t, kSamplesPerFrame> pcm{};
        for (std::int16_t& value : pcm)
            value = static_cast<std::int16_t>(
                std::lround(12000 * std::sin(2 * std::numbers::pi * kToneHz * static_cast<double>(sample++) / kRate)));
        VoiceFrame frame{};
        std::int16_t bytes = 0;
        VOICE_EncodeFrame(&state, pcm.data(), kSamplesPerFrame, &frame, &bytes);
        // The encoded frame is the first `bytes` bytes of the struct, so just that much is kept.
        const auto* first = reinterpret_cast<const std::uint8_t*>(&frame);
        frames.emplace_back(first, first + bytes);
    }
    return frames;
}

// The pitch of each 0.5 s of the device's sound, from its upward zero crossings.
std::vector<double> pitches(const std::vector<std::int16_t>& samples) {
    // From -300 at sample 7 to 100 at sample 8, the crossing is at 7 + 300 / 400 = 7.75. The
    // divisor can't be zero, since one sample is below zero and the other isn't. Whole-sample
    // positions could be off by nearly a sample at either end of a window, about 0.025% of its
    // length each.
    std::vector<double> crossings;  // in samples, interpolated
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            crossings.push_back(static_cast<double>(i - 1) +
                                static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]));
    std::vector<double> found;
    // Moves forward only, as crossings and windows both ascend, so the crossings are not searched
    // afresh for each window.
    std::size_t first = 0;
    // Whole windows only; a shorter rest at the end gives no entry.
    for (std::size_t start = 0; start + kWindowSamples <= samples.size(); start += kWindowSamples) {
        while (first < crossings.size() && crossings[first] < static_cast<double>(start)) ++first;
        // With no crossing in the window, or none at all, this stays equal to first, and the test
        // below rejects the window before either index is used.
        std::size_t last = first;
        while (last + 1 < crossings.size() && crossings[last + 1] < static_cast<double>(start + kWindowSamples)) ++last;
        // A window with a stretch of silence holds a jump or an underrun,
        // not a pitch.
        std::size_t zeros = 0;
        std::size_t longestZeros = 0;
        for (std::size_t i = start; i < start + kWindowSamples; ++i) {
            // A sample other than zero ends the run, so the single zeros of a normal wave don't
            // add up.
            zeros = samples[i] == 0 ? zeros + 1 : 0;
            longestZeros = std::max(longestZeros, zeros);
        }
        // Asks for at least 11 periods and no run of 16 zero samples, which is 2 ms and nearly a
        // whole period of the tone. A rejected window still gets an entry, 0, so that an index in
        // the result keeps standing for a time.
        if (last <= first + 10 || longestZeros >= 16) {
            found.push_back(0);
            continue;
        }
        // Whole periods over the time they took: 219 periods across 3981.8 samples give 219 * 8000
        // / 3981.8 = 440.0 Hz. Merely counting crossings per window would move in steps of 2 Hz,
        // far coarser than the spread looked for.
        found.push_back(static_cast<double>(last - first) * kRate / (crossings[last] - crossings[first]));
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that isn't a number reads as 0 and so becomes 10 seconds.
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 65;
    const bool printSeries = argc > 2 && std::string_view(argv[2]) == "--series";
    const fs::path scratch = fs::temp_directory_path() / ("halvera-bench-pitch-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string recordingPath = (scratch / "tone.ifv").string();
    const std::string devicePath = (scratch / "device.raw").string();
    // Set before the audio output is made, so that SDL finds them when it opens its audio.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", devicePath.c_str(), 1);

    std::ifstream in(HALVERA_BENCH_PITCH_PICTURES, std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<recmaker::AccessUnit> units = recmaker::splitAccessUnits(stream);
    // Five seconds more than the playing time, at 25 pictures a second, so the recording outlasts
    // the measurement: 65 s asks for 1750 pictures. A shorter stream is used as it is, and the
    // number of voice frames follows the number of pictures.
    units.resize(std::min<std::size_t>(units.size(), static_cast<std::size_t>(seconds + 5) * 25));
    recmaker::RecordingPlan plan;
    plan.width = 176;
    plan.height = 144;
    plan.framesPerSegment = 250;
    recmaker::Recording recording = recmaker::planRecording(plan, units, toneFrames(units.size()));
    // Counts on through the segments, so the stamps don't start again: with 250 voice frames in
    // the first segment, the second begins at 10000 ms.
    std::uint32_t voiceFrame = 0;
    for (recmaker::Segment& segment : recording.segments)
        for (recmaker::AudioFrame& frame : segment.audio) frame.timeStamp = 40 * voiceFrame++;
    recmaker::writeRecording(recordingPath, recording);

    std::array<double, 3> loadBefore{};
    getloadavg(loadBefore.data(), 3);
    NullWindow window;
    NullPresenter presenter;
    // Each object from here to the context is handed to a later one, and they are destroyed in
    // reverse order, so keep this order: the context goes first and the output last.
    audio::AudioOutput output;
    audio::AudioOutputSink outputSink(output);
    WatchedSink sink(outputSink);
    playback::AudioLoop loop(sink);
    playback::PlaybackContext context(window, presenter, nullptr, &loop);
    context.setRecordingPath(recordingPath);
    context.play();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    context.stop();
    std::array<double, 3> loadAfter{};
    getloadavg(loadAfter.data(), 3);

    std::ifstream device(devicePath, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(device), std::istreambuf_iterator<char>()};
    // The file is taken as bare 16-bit mono samples at kRate. An odd last byte is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // From the first sound on.
    const auto firstSound = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) > 1000; });
    // Removes the silence before playback got going, so window 0 begins with the tone. If nothing
    // is louder than 1000, everything goes and the run ends below with too little sound.
    samples.erase(samples.begin(), firstSound);
    const std::vector<double> found = pitches(samples);

    std::printf("load average before %.2f, after %.2f (1 min), %u cores\n", loadBefore[0], loadAfter[0],
                std::thread::hardware_concurrency());
    std::printf("device played %.1f s of sound in %d s\n", static_cast<double>(samples.size()) / kRate, seconds);
    const std::size_t skip = 10;  // the first 5 s
    // Beyond the first ten windows one more is dropped at the end, so 12 are needed for a single
    // one to remain.
    if (found.size() <= skip + 1) {
        std::printf("too little sound to measure\n");
        return 1;
    }
    // The last window is left out because the stop may fall in it.
    const std::vector<double> steady(found.begin() + static_cast<std::ptrdiff_t>(skip), found.end() - 1);
    // Comparing with exactly 0.0 works because pitches() stores a literal 0 for a rejected window.
    const std::size_t silent = static_cast<std::size_t>(std::count(steady.begin(), steady.end(), 0.0));
    std::vector<double> sounding;
    std::copy_if(steady.begin(), steady.end(), std::back_inserter(sounding), [](double p) { return p > 0; });
    const auto [low, high] = std::minmax_element(sounding.begin(), sounding.end());
    double sum = 0;
    for (double p : sounding) sum += p;
    // The spread is the highest over the lowest, less one: 439 to 441 Hz is 0.456%.
    std::printf("pitch per 0.5 s after 5 s (Hz): mean %.2f, min %.2f, max %.2f, spread %.3f%% over %zu windows\n",
                sum / static_cast<double>(sounding.size()), *low, *high, (*high / *low - 1) * 100, sounding.size());
    std::vector<double> sorted = sounding;
    std::sort(sorted.begin(), sorted.end());
    // Leaves a few stray windows out of the range: with 110 windows these are entries 5 and 104 of
    // the sorted list.
    const double p5 = sorted[sorted.size() * 5 / 100];
    const double p95 = sorted[sorted.size() * 95 / 100];
    std::printf("pitch 5th..95th percentile: %.2f..%.2f Hz (%.3f%%)\n", p5, p95, (p95 / p5 - 1) * 100);
    std::printf("pace set after 5 s: %.5f..%.5f (%.3f%%); the sound started over %d times\n", sink.lowest,
                sink.highest, (sink.highest / sink.lowest - 1) * 100, sink.flushes);
    // Skips 30 windows, 15 s, and the last one, to show the pace once it has had longer to settle.
    // More than 31 windows are needed for the range to hold anything.
    if (found.size() > 31) {
        std::vector<double> late;
        std::copy_if(found.begin() + 30, found.end() - 1, std::back_inserter(late), [](double p) { return p > 0; });
        if (!late.empty()) {
            const auto [lateLow, lateHigh] = std::minmax_element(late.begin(), late.end());
            std::printf("pitch after 15 s (Hz): min %.2f, max %.2f, spread %.3f%%\n", *lateLow, *lateHigh,
                        (*lateHigh / *lateLow - 1) * 100);
        }
    }
    if (printSeries) {
        std::printf("pitch of every 0.5 s from the first sound (Hz, 0 for a window with silence):\n");
        // Ten windows to a line, so each line covers 5 s.
        for (std::size_t i = 0; i < found.size(); ++i) std::printf("%.2f%c", found[i], i % 10 == 9 ? '\n' : ' ');
        std::printf("\n");
    }
    std::printf("windows with silence in them (a jump or an underrun): %zu\n", silent);
    std::printf("goal: spread at most 0.5%%, no window with silence\n");
    // With an error code, a failed clean-up doesn't throw after the results are printed.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
