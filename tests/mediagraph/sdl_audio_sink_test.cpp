// The SDL sink against devices that misbehave, on SDL's disk driver: one
// that stalls after each buffer it writes (its close never answers), one
// whose open blocks (a FIFO nobody reads yet), and a healthy one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/mediagraph/sdl_audio_sink.h"
#include "tests/mediagraph/support/sound_device_probe.h"

namespace halvera::mediagraph {
namespace {

using namespace std::chrono_literals;
using halvera::testing::FifoReader;
using halvera::testing::returnsWithin;
using halvera::testing::threadCount;

constexpr auto hangLimit = 20s;

WAVEFORMATEX monoPcm8000() {
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = 1;
    wave.nSamplesPerSec = 8000;
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = 2;
    wave.nAvgBytesPerSec = 16000;
    return wave;
}

// Half-scale 440 Hz.
std::vector<uint8_t> tone(int milliseconds) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < milliseconds * 8; ++i) {
        const auto sample = static_cast<int16_t>(16384 * std::sin(2 * M_PI * 440 * i / 8000.0));
        bytes.push_back(static_cast<uint8_t>(sample & 0xff));
        bytes.push_back(static_cast<uint8_t>((sample >> 8) & 0xff));
    }
    return bytes;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string diskPath(const char* name) { return std::string(HALVERA_SINK_DISK_DIR) + "/" + name; }

long long msSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
}

TEST(SdlAudioSinkTest, TwentyRunsOnADeviceThatStallsHoldOneCloseAndNoThreadPerRun) {
    setenv("SDL_DISKAUDIOFILE", diskPath("stalled_sink.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "600000", 1);  // ten minutes after each buffer written
    ASSERT_TRUE(SdlAudioSink::startAudio());
    const std::size_t threadsBefore = threadCount();
    const std::vector<uint8_t> sound = tone(200);
    std::vector<bool> opened;             // per run
    std::vector<uint64_t> leftBehindAfter;  // closes left behind after each run
    for (int run = 0; run < 20; ++run) {
        SdlAudioSink sink;
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(returnsWithin(hangLimit, [&] {
            opened.push_back(sink.open(monoPcm8000()));
            sink.queue(sound.data(), static_cast<uint32_t>(sound.size()));
            sink.play();
            sink.close();
        })) << "run " << run;
        leftBehindAfter.push_back(SdlAudioSink::closesLeftBehind());
        std::cout << "run " << run << ": open and close took " << msSince(began) << " ms\n";
    }
    // A close that comes before the device's thread first goes to sleep
    // still answers, and the next run opens again (how many do depends on
    // how soon that thread runs); once one close hangs, the runs after it
    // find the device still closing and open nothing.
    const auto hung = std::find(leftBehindAfter.begin(), leftBehindAfter.end(), 1u);
    ASSERT_NE(hung, leftBehindAfter.end()) << "no close hung";
    const auto hungRun = static_cast<std::size_t>(hung - leftBehindAfter.begin());
    for (std::size_t run = 0; run < opened.size(); ++run)
        EXPECT_EQ(opened[run], run <= hungRun) << "run " << run << "; the close of run " << hungRun << " hung";
    EXPECT_EQ(SdlAudioSink::closesLeftBehind(), 1u);
    // The device's own thread asleep in its driver, and the device thread
    // waiting on it; the threads that ran the runs end by themselves.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threadsBefore + 2; }, 10s)) << threadCount() << " threads";
    EXPECT_TRUE(returnsWithin(hangLimit, [] { SdlAudioSink::stopAudio(); }));
}

TEST(SdlAudioSinkTest, AnOpenThatBlocksGivesUpAndTheDeviceSoundsOnceItAnswers) {
    FifoReader device(diskPath("blocked_sink.fifo"));
    setenv("SDL_DISKAUDIOFILE", device.path().c_str(), 1);
    ASSERT_TRUE(SdlAudioSink::startAudio());
    SdlAudioSink sink;
    bool opened = true;
    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(returnsWithin(hangLimit, [&] { opened = sink.open(monoPcm8000()); }));
    std::cout << "an open that blocks gave up after " << msSince(began) << " ms\n";
    EXPECT_FALSE(opened);
    EXPECT_FALSE(sink.isOpen());

    // While it still blocks, later opens give up at once, with no thread of their own.
    const uint64_t threadsStarted = SdlAudioSink::deviceThreadsStarted();
    began = std::chrono::steady_clock::now();
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(returnsWithin(hangLimit, [&] { opened = sink.open(monoPcm8000()); }));
        EXPECT_FALSE(opened);
    }
    std::cout << "20 more opens took " << msSince(began) << " ms\n";
    EXPECT_EQ(SdlAudioSink::deviceThreadsStarted(), threadsStarted);
    EXPECT_TRUE(SdlAudioSink::deviceThreadRunning());

    // Someone reads: the late device is closed again, and the next open plays.
    device.start();
    ASSERT_TRUE(eventually([&] { return sink.open(monoPcm8000()); }));
    const std::vector<uint8_t> sound = tone(500);
    ASSERT_TRUE(sink.queue(sound.data(), static_cast<uint32_t>(sound.size())));
    sink.play();
    EXPECT_TRUE(eventually([&] { return device.loudSamples() >= 2000; })) << device.bytes() << " bytes read";
    ASSERT_TRUE(returnsWithin(hangLimit, [&] { sink.close(); }));
    EXPECT_EQ(SdlAudioSink::closesLeftBehind(), 0u);
    SdlAudioSink::stopAudio();
    EXPECT_TRUE(eventually([] { return !SdlAudioSink::deviceThreadRunning(); }));
}

TEST(SdlAudioSinkTest, AHealthyDeviceClosesWithinTheWait) {
    setenv("SDL_DISKAUDIOFILE", diskPath("healthy_sink.raw").c_str(), 1);
    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(SdlAudioSink::startAudio());
    std::cout << "SDL's audio part started in " << msSince(began) << " ms\n";
    const std::vector<uint8_t> sound = tone(100);
    for (int run = 0; run < 5; ++run) {
        SdlAudioSink sink;
        began = std::chrono::steady_clock::now();
        ASSERT_TRUE(sink.open(monoPcm8000()));
        std::cout << "a healthy open took " << msSince(began) << " ms\n";
        ASSERT_TRUE(sink.queue(sound.data(), static_cast<uint32_t>(sound.size())));
        sink.play();
        ASSERT_TRUE(eventually([&] { return sink.queuedBytes() == 0; }));
        began = std::chrono::steady_clock::now();
        sink.close();
        std::cout << "a healthy close took " << msSince(began) << " ms\n";
    }
    EXPECT_EQ(SdlAudioSink::closesLeftBehind(), 0u) << "every close answered within "
                                                    << SdlAudioSink::closeAnswerLimitMs << " ms";
    SdlAudioSink::stopAudio();
    EXPECT_TRUE(eventually([] { return !SdlAudioSink::deviceThreadRunning(); }));
}

}  // namespace
}  // namespace halvera::mediagraph
