// The playback state shared by the window thread and the playback threads,
// and the operations with which the window's commands drive playback.
//
// Every operation runs on the window thread. videoLock and audioLock are
// taken only there, videoLock first; the loops take neither and share the
// fields below through atomic reads and writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "playback/audio_loop_body.h"
#include "playback/frame_image.h"
#include "playback/frame_presenter.h"
#include "playback/loop_clock.h"
#include "playback/loop_waker.h"
#include "playback/play_state.h"
#include "playback/playback_window.h"

namespace halvera::playback {

// The names of the playback threads, as the system shows them.
inline constexpr const char* kVideoThreadName = "halvera-video";
inline constexpr const char* kAudioThreadName = "halvera-audio";

class PlaybackContext {
public:
    // The window, presenter, clock and audio loop must outlive the context.
    // Without a clock the steady clock is used; without an audio loop the
    // audio thread ends at once and recordings play silently.
    PlaybackContext(PlaybackWindow& window, FramePresenter& presenter, LoopClock* clock = nullptr,
                    AudioLoopBody* audioLoop = nullptr);
    // Ends and joins a run still held, without touching the window.
    ~PlaybackContext();
    PlaybackContext(const PlaybackContext&) = delete;
    PlaybackContext& operator=(const PlaybackContext&) = delete;

    // ---- Operations, window thread only. ----
    void play();             // start a run of recordingPath, unless one is held
    void stop();             // end the run, join both threads, slider to 0
    void closeRecording();   // stop, forget the recording, Closed, leave full screen
    void togglePause();      // Playing <-> Paused
    void stepFrame();        // one more frame, then Paused
    void requestSeek(std::int32_t timeMs);  // 0 none, 1 time 0, else a time
    void setRate(double rate);
    void adjustRate(double step);  // Rate Increase / Rate Decrease (+-kRateStep)
    void slower();                 // the Slow button
    void faster();                 // the Fast button
    void jumpPrevious();           // to the start of the previous tenth
    void jumpNext();               // to the start of the next tenth

    bool hasVideoThread() const { return videoThread_.joinable(); }
    bool hasAudioThread() const { return audioThread_.joinable(); }

    // ---- Fields. ----
    std::string recordingPath;  // window thread only; each run plays a copy taken by play
    RunState playState;  // changed only through its named transitions
    std::atomic<std::int32_t> videoRunFlag{0};
    std::atomic<std::int32_t> audioRunFlag{0};
    std::recursive_mutex videoLock;
    std::recursive_mutex audioLock;
    std::atomic<std::int32_t> videoSeekRequest{0};
    std::atomic<std::int32_t> audioSeekRequest{0};
    std::atomic<std::int32_t> durationMs{0};
    std::atomic<std::int32_t> positionMs{0};
    // The clock tick at which positionMs was last set by the video loop; 0
    // until the run's time line begins. The audio loop follows the picture by it.
    std::atomic<std::uint32_t> positionTickMs{0};
    // True from the start of a run until the video loop has begun the run's
    // time line (once its first frame has been through the decoder) or has
    // given up before it: the sound waits for the picture rather than start
    // alone a moment before it.
    std::atomic<bool> timeLineComing{false};
    std::atomic<std::int32_t> videoWidth{0};
    std::atomic<std::int32_t> videoHeight{0};
    std::atomic<std::int32_t> hasAudio{0};
    std::atomic<double> rate{1.0};
    // How much longer than its stamps say a frame waits: the rate's inverse.
    double delayFactor() const { return 1.0 / rate.load(); }
    FrameImage frameImage;  // frameImage.frameImageBytes(): 0 while no picture is held

    // ---- For the loops. ----
    PlaybackWindow& window() { return window_; }
    FramePresenter& presenter() { return presenter_; }
    LoopClock& clock() { return *clock_; }
    LoopWaker& waker() { return waker_; }

private:
    bool isPlayingWithVideoThread() const;
    void endThreads();
    void startAudioThread(const std::string& path);
    void silenceSound();
    void bringSoundBack();

    PlaybackWindow& window_;
    FramePresenter& presenter_;
    SteadyLoopClock steadyClock_;
    LoopClock* clock_;
    SilentAudioLoop silentAudio_;
    AudioLoopBody* audioLoop_;
    LoopWaker waker_;
    std::string runPath_;  // the recording of the run held, window thread only
    std::thread videoThread_;
    std::thread audioThread_;
};

}  // namespace halvera::playback
