// Plays a 60 s 704x576 recording headless, with a presenter that converts
// every picture to RGB with libswscale and drops it, and prints the CPU
// time used and the pacing error: the difference between the interval the
// loop intended between two presents (the frame delta divided by the rate)
// and the interval measured.
//
// usage: bench_playback [RECORDING] [SECONDS_AT_RATE_1]
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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

// Stands in for a display at a realistic cost. The playback side calls present() while the
// measuring thread starts and stops the recording of times, so times_ is guarded by the mutex.
class RgbConvertingPresenter final : public FramePresenter {
public:
    bool create(SurfaceFormat, PictureHandle, std::uint32_t width, std::uint32_t height) override {
        width_ = static_cast<int>(width);
        height_ = static_cast<int>(height);
        scaler_ = sws_getContext(width_, height_, AV_PIX_FMT_YUV420P, width_, height_, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
        // Allocated once here, so that present() doesn't pay for it with each picture.
        rgb_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
        return scaler_ != nullptr;
    }
    // Cr comes before Cb in the parameters, while swscale wants Cb first, hence the swap in
    // planes. Without it the colours would be wrong, though the timing would look the same.
    int present(const std::uint8_t* luma, const std::uint8_t* cr, const std::uint8_t* cb) override {
        const std::uint8_t* planes[3] = {luma, cb, cr};
        // The planes are taken as packed without padding: 704 bytes a luma row, 352 a chroma row.
        const int strides[3] = {width_, width_ / 2, width_ / 2};
        std::uint8_t* out[1] = {rgb_.data()};
        const int outStrides[1] = {width_ * 4};
        sws_scale(scaler_, planes, strides, 0, height_, out, outStrides);
        // The time is noted after the conversion, so a change in its duration shows up in the
        // intervals too. Outside a measurement the flag spares the lock.
        if (recording_) {
            const std::lock_guard<std::mutex> hold(mutex_);
            times_.push_back(Clock::now());
        }
        return 1;
    }
    void release() override {
        sws_freeContext(scaler_);
        // Cleared so that a second release frees a null pointer, which swscale accepts.
        scaler_ = nullptr;
    }

    void startRecording() {
        const std::lock_guard<std::mutex> hold(mutex_);
        times_.clear();
        recording_ = true;
    }
    std::vector<Clock::time_point> stopRecording() {
        // The flag goes down first, and the lock then waits for a present() that is just adding
        // its time, so the copy is consistent.
        recording_ = false;
        const std::lock_guard<std::mutex> hold(mutex_);
        return times_;
    }

private:
    int width_ = 0;
    int height_ = 0;
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> rgb_;
    std::atomic<bool> recording_{false};
    std::mutex mutex_;
    std::vector<Clock::time_point> times_;
};

// User and system time of the whole process, all threads together, so the share of one core can
// exceed 100%.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void playAtRate(const std::string& path, double rate, double seconds) {
    NullWindow window;
    RgbConvertingPresenter presenter;
    // Declared after the window and the presenter it refers to, so it is destroyed before them.
    PlaybackContext context(window, presenter);
    context.setRecordingPath(path);
    context.play();
    // The second condition ends the wait if the video thread is gone without having reached
    // Playing, which would otherwise hang the benchmark.
    while (context.state() != PlayState::Playing && context.hasVideoThread())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    context.setRate(rate);

    presenter.startRecording();
    const double cpuStart = cpuSeconds();
    const Clock::time_point wallStart = Clock::now();
    // The last frame begins 40 ms before the end, at 59960 ms in a 60 s recording. Stopping there
    // keeps the idle time after the end out of the figures.
    const std::int32_t lastFrame = context.facts().durationMs - 40;
    while (Clock::now() - wallStart < std::chrono::duration<double>(seconds) && context.facts().positionMs < lastFrame)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before the recording is closed, so that shutting down isn't counted.
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const std::vector<Clock::time_point> times = presenter.stopRecording();
    context.closeRecording();

    // 40 ms at rate 1 and 5 ms at rate 8.
    const double intended = 40.0 / rate;  // every frame of the recording is 40 ms after the one before
    double sum = 0;
    double worst = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double measured = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
        const double error = std::fabs(measured - intended);
        sum += error;
        worst = std::max(worst, error);
    }
    // With fewer than two pictures there is no interval; dividing by 1 then prints a mean of 0.
    const double intervals = times.size() > 1 ? static_cast<double>(times.size() - 1) : 1.0;
    std::printf("rate %-5g played %6.2f s, %5zu frames: CPU %6.3f s = %5.1f%% of one core; "
                "pacing error mean %.3f ms, worst %.3f ms (intended interval %.1f ms)\n",
                rate, wall, times.size(), cpu, 100.0 * cpu / wall, sum / intervals, worst, intended);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : HALVERA_BENCH_RECORDING;
    const double secondsAtRate1 = argc > 2 ? std::stod(argv[2]) : 10.0;
    playAtRate(path, 1.0, secondsAtRate1);
    // At rate 8 a 60 s recording is over in about 7.5 s, so its end stops this run, not the 60 s
    // limit.
    playAtRate(path, 8.0, 60.0);
    return 0;
}
