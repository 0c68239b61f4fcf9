#include "platform/mediagraph/device_buffer_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace halvera::mediagraph {
namespace {

using namespace std::chrono_literals;

// A device of 256 samples of 16 bits at 8000 Hz: 512 bytes a buffer, 32 ms.
constexpr std::uint32_t kBuffer = 512;
constexpr std::uint32_t kBytesPerSecond = 16'000;

class DeviceBufferClockTest : public testing::Test {
protected:
    void SetUp() override { clock.reset(kBuffer, kBytesPerSecond); }
    DeviceBufferClock clock;
    const DeviceBufferClock::TimePoint start{};
};

// Until the device's rhythm is seen, half the buffer before the last one
// counts, as it does on average.
TEST_F(DeviceBufferClockTest, BeforeTheDeviceTakesAnythingTheQueueAndABufferAndAHalfAreAhead) {
    clock.queued(4000);
    EXPECT_EQ(clock.unheardBytes(4000, start), 4000u + kBuffer + kBuffer / 2);
    EXPECT_EQ(clock.unheardBytes(4000, start + 100ms), 4000u + kBuffer + kBuffer / 2) << "a paused device takes nothing";
}

// After the device takes a buffer, the one before it plays out over a
// buffer's time: what is not yet heard falls smoothly, not in steps.
TEST_F(DeviceBufferClockTest, TheBufferBeforeTheLastOnePlaysOutOverABuffersTime) {
    clock.queued(4000);
    const struct {
        std::chrono::microseconds since;
        std::uint32_t unheard;
    } cases[] = {
        {0ms, 3488u + 2 * kBuffer}, {8ms, 3488u + kBuffer + 384}, {16ms, 3488u + kBuffer + 256},
        {31ms, 3488u + kBuffer + 16}, {32ms, 3488u + kBuffer}, {63ms, 3488u + kBuffer},
        // Nothing taken for two buffers' time: the rhythm is lost.
        {64ms, 3488u + kBuffer + kBuffer / 2}, {200ms, 3488u + kBuffer + kBuffer / 2},
    };
    for (const auto& c : cases) {
        DeviceBufferClock seen;
        seen.reset(kBuffer, kBytesPerSecond);
        seen.queued(4000);
        seen.unheardBytes(4000, start);
        seen.unheardBytes(3488, start + 5ms);  // the device took a buffer since the last look
        EXPECT_EQ(seen.unheardBytes(3488, start + 5ms + c.since), c.unheard) << c.since.count() << " us after";
    }
}

TEST_F(DeviceBufferClockTest, SoundQueuedBetweenTwoLooksIsNotTakenForTheDevicesTaking) {
    clock.queued(1000);
    clock.unheardBytes(1000, start);
    clock.queued(642);
    EXPECT_EQ(clock.unheardBytes(1642, start + 10ms), 1642u + kBuffer + kBuffer / 2) << "nothing taken";
    clock.queued(642);
    // The device took a buffer while more was queued: 1642 + 642 - 512.
    EXPECT_EQ(clock.unheardBytes(1772, start + 20ms), 1772u + 2 * kBuffer);
}

TEST_F(DeviceBufferClockTest, AClearForgetsWhatTheDeviceTook) {
    clock.queued(4000);
    clock.unheardBytes(4000, start);
    clock.unheardBytes(3488, start + 5ms);
    clock.cleared();
    EXPECT_EQ(clock.unheardBytes(0, start + 6ms), kBuffer + kBuffer / 2);
    clock.queued(642);
    EXPECT_EQ(clock.unheardBytes(642, start + 7ms), 642u + kBuffer + kBuffer / 2);
}

}  // namespace
}  // namespace halvera::mediagraph
