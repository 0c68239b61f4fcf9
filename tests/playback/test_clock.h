// A loop clock for tests. Time is virtual: it moves only by the waits the
// loop asks for (and by a fixed cost per tick read, to stand for decoding),
// so the waits it records are exactly what the loop computed. Frame waits
// can be held, freezing the loop inside a frame's wait until released or
// stopped, so that a test can act while the loop stands still.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/loop_clock.h"

namespace halvera::playback::test {

struct RecordedWait {
    LoopWait kind;
    std::uint32_t ms;
};

class TestClock final : public LoopClock {
public:
    // Each tick read moves the time on by `cost`, as if that much had passed.
    void setTickCost(std::uint32_t cost) { tickCostMs_ = cost; }

    std::uint32_t tickMs() override { return now_.fetch_add(tickCostMs_.load()); }
    // The time now, without the cost of a tick read.
    std::uint32_t peekMs() const { return now_.load(); }

    void wait(LoopWait kind, std::uint32_t, std::uint32_t ms, LoopWaker& waker, const WaitCutShort& cutShort) override {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            waits_.push_back({kind, ms});
        }
        now_ += ms;
        if (kind == LoopWait::FramePacing) {
            if (held_) holdUntilReleased(cutShort);
            return;
        }
        // Pauses and empty reads take a little real time, so that a paused
        // loop does not spin.
        waker.waitFor(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 2)), cutShort);
    }

    void hold() { held_ = true; }
    void release() { held_ = false; }
    // While held: lets the loop through the held frame wait it stands in,
    // and waits until it stands held in the next one. False when it does
    // not get there within `limit`.
    bool passOneFrame(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const std::uint64_t before = holds_.load();
        passes_ += 1;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (holds_.load() == before || !holding_) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits until a loop stands in a held frame wait.
    bool waitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!holding_) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool holding() const { return holding_; }

    std::vector<RecordedWait> waits() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return waits_;
    }
    std::vector<std::uint32_t> waitsOf(LoopWait kind) const {
        std::vector<std::uint32_t> found;
        for (const RecordedWait& wait : waits())
            if (wait.kind == kind) found.push_back(wait.ms);
        return found;
    }

private:
    void holdUntilReleased(const WaitCutShort& cutShort) {
        holding_ = true;
        holds_ += 1;
        while (held_ && passes_.load() == 0 && cutShort.runFlag->load() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (passes_.load() > 0) passes_ -= 1;
        holding_ = false;
    }

    std::atomic<std::uint32_t> tickCostMs_{0};
    std::atomic<std::uint32_t> now_{1'000};
    std::atomic<bool> held_{false};
    std::atomic<bool> holding_{false};
    std::atomic<std::uint64_t> holds_{0};   // held frame waits entered
    std::atomic<std::uint32_t> passes_{0};  // held frame waits to let through
    mutable std::mutex mutex_;
    std::vector<RecordedWait> waits_;
};

}  // namespace halvera::playback::test
