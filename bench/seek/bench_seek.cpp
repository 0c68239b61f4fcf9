// Seeks in a 1920x1080 recording with a key frame every 2 s: the time from
// posting a seek to the presenter receiving the picture at the place asked
// for, which the run decodes from the key frame at or before that place
// without showing the pictures in between. Prints each seek's figure with
// the median, 95th percentile and worst, against the budget of 250 ms.
//
// usage: bench_seek [RECORDING [SEEKS]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/headless_playback.h"
#include "playback/playback_context.h"

namespace {

using namespace halvera::playback;
using halvera::bench::NullWindow;
using Clock = std::chrono::steady_clock;

constexpr double kBudgetMs = 250;
constexpr std::int32_t kFrameMs = 40;

// Notes when a picture at a chosen place reaches it.
class WatchingPresenter final : public FramePresenter {
public:
    void watchPosition(const PlaybackContext* context) { context_ = context; }
    bool create(SurfaceFormat, PictureHandle, std::uint32_t, std::uint32_t) override { return true; }
    int present(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (waitingFor_ >= 0 && context_ != nullptr && context_->facts().positionMs == waitingFor_) {
            arrived_ = Clock::now();
            waitingFor_ = -1;
        }
        return 1;
    }
    void release() override {}

    void waitFor(std::int32_t positionMs) {
        const std::lock_guard<std::mutex> hold(mutex_);
        waitingFor_ = positionMs;
    }
    bool arrived() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return waitingFor_ < 0;
    }
    Clock::time_point arrivedAt() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return arrived_;
    }

private:
    const PlaybackContext* context_ = nullptr;
    std::mutex mutex_;
    std::int32_t waitingFor_ = -1;
    Clock::time_point arrived_;
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : HALVERA_BENCH_SEEK_RECORDING;
    const int seeks = argc > 2 ? std::stoi(argv[2]) : 20;
    NullWindow window;
    WatchingPresenter watching;
    PlaybackContext watched(window, watching);
    watching.watchPosition(&watched);
    watched.setRecordingPath(path);
    watched.play();
    while (watched.state() != PlayState::Playing && watched.hasVideoThread())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int32_t duration = watched.facts().durationMs;
    if (duration <= 0) {
        std::fprintf(stderr, "bench_seek: %s does not play\n", path.c_str());
        return 1;
    }

    std::vector<double> took;
    for (int i = 0; i < seeks; ++i) {
        // Places spread over the recording, each at another distance from
        // the key frame before it (key frames every 2000 ms).
        const std::int32_t place = 1000 + (i * 7'919) % std::max(duration - 2'000, 1);
        const std::int32_t picture = (place + kFrameMs - 1) / kFrameMs * kFrameMs;
        watching.waitFor(picture);
        const Clock::time_point posted = Clock::now();
        watched.requestSeek(place);
        while (!watching.arrived() && Clock::now() - posted < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!watching.arrived()) {
            std::fprintf(stderr, "bench_seek: the picture at %d ms never came\n", picture);
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(watching.arrivedAt() - posted).count();
        took.push_back(ms);
        std::printf("seek to %6d ms (%4d ms after its key frame): picture after %6.1f ms\n", place, place % 2000, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    watched.closeRecording();
    const double median = percentile(took, 0.5);
    std::printf("halvera exact seek, 1920x1080, key frame every 2 s: %d seeks, median %.1f ms, p95 %.1f ms, "
                "worst %.1f ms; median / budget %.2f (budget %.0f ms)\n",
                seeks, median, percentile(took, 0.95), percentile(took, 1.0), median / kBudgetMs, kBudgetMs);
    return 0;
}
