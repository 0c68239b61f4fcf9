/*
 * Holds the device in use in one atomic pointer that is never null.
 */
#include "platform/display/display_device.h"

#include <atomic>

namespace halvera::display {
namespace {

class PlainDevice final : public DisplayDevice {};

PlainDevice plainDevice;
std::atomic<DisplayDevice*> deviceInUse{&plainDevice};

}  // namespace

DisplayDevice& DisplayDevice::instance() { return *deviceInUse.load(std::memory_order_acquire); }

void DisplayDevice::replace(DisplayDevice* device) {
    // Pairs with the acquire in instance(), so a thread that gets the new pointer also sees the
    // device built.
    deviceInUse.store(device != nullptr ? device : &plainDevice, std::memory_order_release);
}

}  // namespace halvera::display
