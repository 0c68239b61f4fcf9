// Reviewing footage, in process on a headless run (nothing drawn):
//  - 64x over a 60 s 1920x1080 recording with a key frame every second:
//    the wall time from the rate change to the last picture, and the
//    longest wall time between two new pictures (goals 1.5 s and 100 ms);
//  - steps back at 1920x1080 with key frames every 2 s: the first step
//    back after a pause, further steps within the group (goals 300 ms and
//    50 ms), and a step back right after a seek, which decodes the group
//    again from its key frame;
//  - backwards at 1x in the same recording: the pace kept, and the longest
//    wait for a new picture.
//
// usage: bench_review [FAST_RECORDING [STEP_RECORDING]]
#include <algorithm>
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

struct Shown {
    Clock::time_point at;
    std::int32_t positionMs;
};

// Notes the time and place of every picture presented.
class NotingPresenter final : public FramePresenter {
public:
    void watchPosition(const PlaybackContext* context) { context_ = context; }
    bool create(SurfaceFormat, PictureHandle, std::uint32_t, std::uint32_t) override { return true; }
    int present(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        shown_.push_back({Clock::now(), context_ != nullptr ? context_->facts().positionMs : 0});
        return 1;
    }
    void release() override {}
    std::vector<Shown> shown() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return shown_;
    }
    void clear() {
        const std::lock_guard<std::mutex> hold(mutex_);
        shown_.clear();
    }

private:
    const PlaybackContext* context_ = nullptr;
    std::mutex mutex_;
    std::vector<Shown> shown_;
};

bool startRun(PlaybackContext& context, const std::string& path) {
    context.setRecordingPath(path);
    context.play();
    while (context.state() != PlayState::Playing && context.hasVideoThread())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return context.facts().durationMs > 0;
}

template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int fastRun(const std::string& path) {
    NullWindow window;
    NotingPresenter presenter;
    PlaybackContext context(window, presenter);
    presenter.watchPosition(&context);
    if (!startRun(context, path)) return 1;
    for (int i = 0; i < 6; ++i) context.doubleRate();
    const Clock::time_point start = Clock::now();
    if (!waitUntil([&] { return context.state() == PlayState::Stopped; }, std::chrono::seconds(120))) return 1;
    const std::vector<Shown> shown = presenter.shown();
    Clock::time_point last = start;
    Clock::time_point previous = start;
    std::int32_t previousPosition = -1;
    std::int32_t lastPosition = 0;
    double longestGap = 0;
    int pictures = 0;
    for (const Shown& picture : shown) {
        if (picture.at < start || picture.positionMs == previousPosition) continue;
        longestGap = std::max(longestGap, msBetween(previous, picture.at));
        previous = picture.at;
        previousPosition = picture.positionMs;
        last = picture.at;
        lastPosition = picture.positionMs;
        ++pictures;
    }
    std::printf("64x: %d pictures, the last (at %d ms) %.0f ms after the rate change (goal 1500 ms, %.0f ms at "
                "the rate exactly); longest wall time between new pictures %.1f ms (goal 100 ms)\n",
                pictures, lastPosition, msBetween(start, last), lastPosition / 64.0, longestGap);
    return 0;
}

// The time from a step back to the picture `positionMs` reaching the presenter.
double stepBackTo(PlaybackContext& context, NotingPresenter& presenter, std::int32_t positionMs) {
    presenter.clear();
    const Clock::time_point asked = Clock::now();
    context.stepBack();
    Clock::time_point at{};
    const bool came = waitUntil([&] {
        for (const Shown& picture : presenter.shown())
            if (picture.positionMs == positionMs) {
                at = picture.at;
                return true;
            }
        return false;
    });
    return came ? msBetween(asked, at) : -1;
}

int stepsBack(const std::string& path) {
    NullWindow window;
    NotingPresenter presenter;
    PlaybackContext context(window, presenter);
    presenter.watchPosition(&context);
    if (!startRun(context, path)) return 1;
    // Paused 1.5 s into the third group.
    if (!waitUntil([&] { return context.facts().positionMs >= 5'500; })) return 1;
    context.togglePause();
    if (!waitUntil([&] { return context.state() == PlayState::Paused; })) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::int32_t at = context.facts().positionMs;
    const double first = stepBackTo(context, presenter, at - 40);
    at -= 40;
    std::vector<double> further;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        further.push_back(stepBackTo(context, presenter, at - 40));
        at -= 40;
    }
    // After a seek nothing before the picture on show is kept.
    context.requestSeek(13'880);
    context.stepFrame();
    if (!waitUntil([&] { return context.state() == PlayState::Paused && context.facts().positionMs == 13'880; }))
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double afterSeek = stepBackTo(context, presenter, 13'840);
    context.closeRecording();
    std::sort(further.begin(), further.end());
    std::printf("step back, 1920x1080, key frames every 2 s: first after a pause %.1f ms (goal 300 ms); 10 more in "
                "the group: median %.1f ms, worst %.1f ms (goal 50 ms); after a seek, 1.88 s into a group, "
                "%.1f ms\n",
                first, further[further.size() / 2], further.back(), afterSeek);
    return 0;
}

// Backwards at 1x for 6 s of wall time from 19 s on: how far the position
// went back against the wall time (1.00 keeps the recorded pace), and the
// longest wall time between new pictures.
int backwards(const std::string& path) {
    NullWindow window;
    NotingPresenter presenter;
    PlaybackContext context(window, presenter);
    presenter.watchPosition(&context);
    if (!startRun(context, path)) return 1;
    context.requestSeek(19'000);
    if (!waitUntil([&] { return context.facts().positionMs >= 19'000; })) return 1;
    context.togglePause();
    if (!waitUntil([&] { return context.state() == PlayState::Paused; })) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::int32_t from = context.facts().positionMs;
    presenter.clear();
    const Clock::time_point start = Clock::now();
    context.playBackwards();
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const std::int32_t to = context.facts().positionMs;
    const double wall = msBetween(start, Clock::now());
    context.closeRecording();
    double longestGap = 0;
    Clock::time_point previous = start;
    std::int32_t previousPosition = from;
    int pictures = 0;
    for (const Shown& picture : presenter.shown()) {
        if (picture.positionMs == previousPosition) continue;
        longestGap = std::max(longestGap, msBetween(previous, picture.at));
        previous = picture.at;
        previousPosition = picture.positionMs;
        ++pictures;
    }
    std::printf("backwards at 1x, 1920x1080, key frames every 2 s: from %d to %d ms in %.0f ms of wall time "
                "(pace %.2f of the recorded one), %d pictures, longest wall time between new pictures %.1f ms\n",
                from, to, wall, (from - to) / wall, pictures, longestGap);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fast = argc > 1 ? argv[1] : HALVERA_BENCH_REVIEW_RECORDING;
    const std::string step = argc > 2 ? argv[2] : HALVERA_BENCH_SEEK_RECORDING;
    if (fastRun(fast) != 0) {
        std::fprintf(stderr, "bench_review: the 64x run of %s failed\n", fast.c_str());
        return 1;
    }
    if (stepsBack(step) != 0) {
        std::fprintf(stderr, "bench_review: the steps back in %s failed\n", step.c_str());
        return 1;
    }
    if (backwards(step) != 0) {
        std::fprintf(stderr, "bench_review: playing %s backwards failed\n", step.c_str());
        return 1;
    }
    return 0;
}
