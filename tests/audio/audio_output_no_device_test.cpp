// Runs where no audio device can be opened: the output plays silently.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/audio/audio_output_fixture.h"

namespace halvera::audio::testing {
namespace {

using namespace halvera::mediagraph;

TEST_F(AudioOutputTest, WithoutADeviceStartFailsAndTheRunGoesOnSilently) {
    output.open();
    EXPECT_EQ(output.setFormat(16, 8000), 0);
    // When the device cannot be opened, start passes the error on but leaves no renderer behind:
    // the graph holds only the source, unconnected and stopped.
    EXPECT_EQ(output.start(), VFW_E_NO_AUDIO_HARDWARE);
    EXPECT_EQ(filterNames(), std::vector<std::string>{AudioOutput::sourceFilterName});
    EXPECT_FALSE(sourcePinConnected());
    EXPECT_EQ(graphState(), State_Stopped);

    const uint8_t bytes[642] = {1};
    const auto begin = std::chrono::steady_clock::now();
    // These 200 writes of 642 bytes make 128400 bytes, about eight seconds of 16-bit sound at 8000
    // Hz, so writes that kept pace with playback would far exceed the limit.
    for (int i = 0; i < 200; ++i) output.writePcm(bytes, sizeof bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << "writes must not wait";
    EXPECT_EQ(output.sourceFilter()->pushPcm(bytes, sizeof bytes), E_FAIL);
    EXPECT_EQ(output.setFormat(16, 8000), 0) << "the pin stays unconnected";
    EXPECT_EQ(output.stop(), 0);
    output.close();
}

}  // namespace
}  // namespace halvera::audio::testing
