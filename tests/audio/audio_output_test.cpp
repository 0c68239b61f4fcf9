// Runs with SDL's disk audio driver: the renderer's device always opens and
// what it plays lands in a file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/mediagraph/audio_renderer.h"
#include "platform/mediagraph/com.h"
#include "platform/mediagraph/mem_allocator.h"
#include "tests/audio/audio_output_fixture.h"

namespace halvera::audio::testing {
namespace {

using namespace halvera::mediagraph;
using namespace std::chrono_literals;

// The two graph contents expected below. filterNames lists filters in the order added, so the
// source has to come first.
const std::vector<std::string> sourceOnly{AudioOutput::sourceFilterName};
const std::vector<std::string> sourceAndRenderer{AudioOutput::sourceFilterName, FilterGraph::rendererName};

TEST_F(AudioOutputTest, OpenPutsTheSourceIntoANewGraphUnderItsName) {
    output.open();
    ASSERT_NE(output.graph(), nullptr);
    ASSERT_NE(output.sourceFilter(), nullptr);
    EXPECT_EQ(filterNames(), sourceOnly);
    ComPtr<IBaseFilter> found;
    // The name is spelled out here, so changing the sourceFilterName constant fails this lookup
    // even though the comparison with sourceOnly would still hold.
    ASSERT_EQ(output.graph()->FindFilterByName("DvrAudioSource", found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IBaseFilter*>(output.sourceFilter()));
    EXPECT_FALSE(sourcePinConnected());
    EXPECT_EQ(graphState(), State_Stopped);
}

// The rows run in turn on one output, so each row's expectations build on those before it. A
// refused setFormat or start must leave the running graph as it was, and stop breaks the
// connection but leaves the renderer in the graph.
TEST_F(AudioOutputTest, TheRunsStatesStepByStep) {
    const uint8_t bytes[642] = {1};
    const struct Step {
        const char* name;
        int32_t (*operation)(AudioOutput&);
        int32_t result;
        std::vector<std::string> filters;
        bool connected;
        OAFilterState state;
    } steps[] = {
        {"open", [](AudioOutput& o) { o.open(); return 0; }, 0, sourceOnly, false, State_Stopped},
        {"setFormat", [](AudioOutput& o) { return o.setFormat(16, 8000); }, 0, sourceOnly, false, State_Stopped},
        {"start", [](AudioOutput& o) { return o.start(); }, S_OK, sourceAndRenderer, true, State_Running},
        {"setFormat again", [](AudioOutput& o) { return o.setFormat(8, 11025); }, 1, sourceAndRenderer, true,
         State_Running},
        {"start again", [](AudioOutput& o) { return o.start(); }, E_FAIL, sourceAndRenderer, true, State_Running},
        {"stop", [](AudioOutput& o) { return o.stop(); }, 0, sourceAndRenderer, false, State_Stopped},
        {"stop again", [](AudioOutput& o) { return o.stop(); }, 0, sourceAndRenderer, false, State_Stopped},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.operation(output), step.result) << step.name;
        EXPECT_EQ(filterNames(), step.filters) << step.name;
        EXPECT_EQ(sourcePinConnected(), step.connected) << step.name;
        EXPECT_EQ(graphState(), step.state) << step.name;
        // A write follows every step, so the next row also shows that writing before the start,
        // during the run or after the stop does not upset the output.
        output.writePcm(bytes, sizeof bytes);
    }
    // The refused request for 11025 Hz must leave no trace: the pin still has the rate of the
    // first setFormat, even after it was disconnected.
    EXPECT_EQ(output.sourceFilter()->outputPin()->sampleRate, 8000u);
    EXPECT_EQ(output.sourceFilter()->pushPcm(bytes, sizeof bytes), E_FAIL) << "writes after stop are dropped";
}

TEST_F(AudioOutputTest, StopBeforeStartStopsAndDisconnectsNothing) {
    output.open();
    EXPECT_EQ(output.stop(), 0);
    EXPECT_EQ(filterNames(), sourceOnly);
    EXPECT_EQ(output.start(), S_OK) << "the pin is still free";
    EXPECT_EQ(output.stop(), 0);
}

// An output without graph or filter: never opened, or the graph could not be made.
void expectEmptyOutputAnswers(AudioOutput& output) {
    const uint8_t bytes[4] = {};
    EXPECT_EQ(output.graph(), nullptr);
    EXPECT_EQ(output.sourceFilter(), nullptr);
    // setFormat and stop report an empty output with a plain 1, while start answers with an
    // HRESULT.
    EXPECT_EQ(output.setFormat(16, 8000), 1);
    EXPECT_EQ(output.start(), E_POINTER);
    output.writePcm(bytes, sizeof bytes);
    EXPECT_EQ(output.stop(), 1);
    output.close();
    EXPECT_EQ(output.graph(), nullptr);
}

TEST_F(AudioOutputTest, AnOutputNeverOpenedAnswersAsEmpty) { expectEmptyOutputAnswers(output); }

TEST_F(AudioOutputTest, AGraphThatCannotBeMadeLeavesTheOutputEmpty) {
    // registerClass hands back the factory it replaces. It is put back right after open, before
    // anything is checked, so that later tests make real graphs again.
    const ClassFactory original = registerClass(
        CLSID_FilterGraph, [](const IID&, void** object) -> HRESULT {
            *object = nullptr;
            return E_OUTOFMEMORY;
        });
    output.open();
    registerClass(CLSID_FilterGraph, original);
    expectEmptyOutputAnswers(output);
}

TEST_F(AudioOutputTest, CloseLeavesComAsOftenAsOpenEnteredIt) {
    void* object = nullptr;
    // Asks whether this thread is still in COM by trying to create an object: outside COM that
    // fails with CO_E_NOTINITIALIZED. A graph made by the attempt is released at once, so it does
    // not count as a leak in TearDown.
    const auto comEntered = [&] {
        const HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object);
        if (object != nullptr) static_cast<IGraphBuilder*>(object)->Release();
        return hr != CO_E_NOTINITIALIZED;
    };
    output.open();
    EXPECT_TRUE(comEntered());
    output.open();  // closes first
    // One close has to be enough after two opens. Had the second open entered COM without leaving
    // the first entry, one would remain and the check below would fail.
    output.close();
    EXPECT_FALSE(comEntered());
    output.close();  // an empty output only leaves COM
    EXPECT_FALSE(comEntered());
}

// The second pass shows that close leaves nothing behind: a pin still connected would make
// setFormat answer 1, and a leftover run would make start fail.
TEST_F(AudioOutputTest, AnotherRunAfterClose) {
    for (int run = 0; run < 2; ++run) {
        output.open();
        EXPECT_EQ(output.setFormat(16, 8000), 0);
        EXPECT_EQ(output.start(), S_OK);
        EXPECT_EQ(output.stop(), 0);
        output.close();
        EXPECT_EQ(output.graph(), nullptr);
    }
}

TEST_F(AudioOutputTest, ARunClosedWithoutStopReleasesEverything) {
    output.open();
    output.setFormat(16, 8000);
    EXPECT_EQ(output.start(), S_OK);
    const uint8_t bytes[642] = {5};
    // Ten writes are 6420 bytes, about 0.4 seconds of sound, so some of it is probably still on
    // its way to the device when the output closes.
    for (int i = 0; i < 10; ++i) output.writePcm(bytes, sizeof bytes);
    output.close();  // TearDown checks that every object is gone
}

// ---- What reaches the device ----

std::vector<int16_t> readDiskAudio() {
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    std::ifstream file(path != nullptr ? path : "", std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Rounding down drops an odd last byte, which can turn up when the file is read while it is
    // still being written.
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

// Never zero, so that silence before and after it can be told apart.
std::vector<int16_t> soundPattern(std::size_t count) {
    std::vector<int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Gives 1, -2, 3, -4 and so on, with magnitudes up to 30000 so that they fit in 16 bits.
        // No value repeats within the 8000 samples used below, so a lost, repeated or swapped
        // piece changes the comparison.
        samples[i] = static_cast<int16_t>((i % 2 == 0 ? 1 : -1) * static_cast<int>(i % 30000 + 1));
    }
    return samples;
}

TEST_F(AudioOutputTest, PcmWrittenComesOutOfTheDeviceInOrderWithNothingLostOrRepeated) {
    constexpr std::size_t sampleCount = 8000;  // one second at 8000 Hz
    constexpr int32_t frameBytes = 642;        // one decoded voice frame
    const std::vector<int16_t> pattern = soundPattern(sampleCount);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pattern.data());
    const auto totalBytes = static_cast<int32_t>(sampleCount * 2);

    output.open();
    output.setFormat(16, 8000);
    ASSERT_EQ(output.start(), S_OK);
    for (int32_t offset = 0; offset < totalBytes; offset += frameBytes) {
        // The sound is 16000 bytes: 24 whole frames make 15408, and the last write carries the
        // remaining 592.
        output.writePcm(bytes + offset, std::min(frameBytes, totalBytes - offset));
    }
    // Wait until the renderer has handed everything to the device, then a
    // little longer for the device's own buffer.
    ComPtr<IBaseFilter> found;
    ASSERT_EQ(output.graph()->FindFilterByName(FilterGraph::rendererName, found.put()), S_OK);
    auto* renderer = static_cast<DefaultAudioRenderer*>(found.get());
    const auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < 10s) {
        // Sound on its way is either queued in the renderer or still in a buffer taken from the
        // source's allocator. Looking at only one of the two could end the wait too early.
        const bool nothingInFlight = renderer->queuedBytes() == 0 &&
                                     static_cast<MemAllocator*>(output.sourceFilter()->outputPin()->allocator())
                                             ->outstandingBuffers() == 0;
        if (nothingInFlight) break;
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(200ms);
    // This reference would keep the renderer alive past the output's close, so it has to go first.
    found.reset();
    EXPECT_EQ(output.stop(), 0);
    output.close();  // closes the device, which closes the file

    // A device slow to answer the close finishes its file on a thread of its
    // own: wait for the whole sound rather than read a file still being written.
    std::vector<int16_t> sound;
    const auto closed = std::chrono::steady_clock::now();
    do {
        const std::vector<int16_t> played = readDiskAudio();
        const auto first = std::find_if(played.begin(), played.end(), [](int16_t s) { return s != 0; });
        // base() turns the reverse position into the one just past the last sound. For 0, 0, 1,
        // -2, 0 the range runs from index 2 up to 4 and holds two samples. If all is silence,
        // first is the end and last the beginning, so the comparison below yields an empty sound.
        const auto last = std::find_if(played.rbegin(), played.rend(), [](int16_t s) { return s != 0; }).base();
        sound = first < last ? std::vector<int16_t>(first, last) : std::vector<int16_t>{};
        // Sound that is too long ends the wait as well and then fails the size check.
        if (sound.size() >= pattern.size()) break;
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() - closed < 10s);
    ASSERT_FALSE(sound.empty()) << "nothing but silence";
    EXPECT_EQ(sound.size(), pattern.size());
    EXPECT_TRUE(sound == pattern) << "the sound differs from what was written";
}

}  // namespace
}  // namespace halvera::audio::testing
