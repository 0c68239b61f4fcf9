// The playback state shared by the window thread and the playback threads,
// and the operations with which the window's commands drive playback.
//
// The state is private; each group below says who may change it and who
// reads it. The window thread changes it only through the operations; the
// loops through the calls marked as theirs. Loops and window share it
// through atomics and take no lock to read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "playback/audio_loop_body.h"
#include "playback/frame_image.h"
#include "playback/frame_presenter.h"
#include "playback/late_pictures.h"
#include "playback/loop_clock.h"
#include "playback/loop_waker.h"
#include "playback/picture_time_line.h"
#include "playback/play_state.h"
#include "playback/playback_window.h"
#include "playback/run_recordings.h"
#include "playback/seek_request.h"

namespace halvera::playback {

// The names of the playback threads, as the system shows them.
inline constexpr const char* kVideoThreadName = "halvera-video";
inline constexpr const char* kAudioThreadName = "halvera-audio";

// What the window shows of the run, read at one moment. Each value is read
// whole; together they may be up to a frame apart, as the loop goes on.
struct PlaybackFacts {
    PlayState state = PlayState::Closed;
    std::int32_t durationMs = 0;
    std::int32_t positionMs = 0;
    std::int32_t videoWidth = 0;
    std::int32_t videoHeight = 0;
    bool hasAudio = false;
    double rate = 1.0;
};

// What the video loop learns of a recording when its run starts.
struct RecordingFacts {
    std::int32_t durationMs = 0;
    std::int32_t videoWidth = 0;
    std::int32_t videoHeight = 0;
    bool hasAudio = false;
};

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
    void setRecordingPath(std::string path);  // the recording the next play starts
    // Recordings that the next play starts as one run, one after another.
    void setRecordingChain(std::vector<ChainLink> chain);
    void play();             // start a run of the recording path, unless one is held
    void stop();             // end the run, join both threads, slider to 0
    void closeRecording();   // stop, forget the recording, Closed, leave full screen
    void togglePause();      // Playing <-> Paused
    void stepFrame();        // one more frame, then Paused
    // The picture before the one on show, then Paused. Playing on or a
    // step forward afterwards go on from the picture then on show.
    void stepBack();
    // Plays backwards, without sound, at the rate kept within 1 and 4. It
    // counts as Playing; Pause ends it, and playing again goes forwards.
    void playBackwards();
    // A seek of both loops to `timeMs` on the run's time line (a negative
    // place lies before it: the loops take it and move nothing).
    void requestSeek(std::int32_t timeMs);
    void setRate(double rate);
    void adjustRate(double step);  // Rate Increase / Rate Decrease (+-kRateStep)
    void slower();                 // the Slow button
    void faster();                 // the Fast button
    // The review rates: } doubles up to 64, { halves down to 1/8. The
    // designed rate commands above start from 8 while the rate is above it.
    void doubleRate();
    void halveRate();
    void jumpPrevious();           // to the start of the previous tenth
    void jumpNext();               // to the start of the next tenth

    // ---- What the window reads, lock-free. ----
    // The recording opened (a chain's first).
    const std::string& recordingPath() const { return recordingPath_; }
    PlaybackFacts facts() const;
    PlayState state() const { return playState_.load(); }
    bool hasVideoThread() const { return videoThread_.joinable(); }
    bool hasAudioThread() const { return audioThread_.joinable(); }
    // The picture kept for snapshots and printing, under its own lock:
    // stored by the video loop, read by the window while paused.
    FrameImage& frameImage() { return frameImage_; }

    // ---- For both loops. ----
    PlaybackWindow& window() { return window_; }
    FramePresenter& presenter() { return presenter_; }
    LoopClock& clock() { return *clock_; }
    LoopWaker& waker() { return waker_; }
    // The run's state; each side makes only its own transitions.
    RunState& runState() { return playState_; }
    // How much longer than its stamps say a frame waits: the rate's inverse.
    double delayFactor() const { return 1.0 / rate_.load(); }
    // What the video loop does with late pictures (late_pictures.h); every
    // picture is shown unless the window asks otherwise before a run.
    LatePictures latePictures() const { return latePictures_.load(); }
    void setLatePictures(LatePictures rule) { latePictures_ = rule; }
    // The picture's time line: shown by the video loop, followed by the sound.
    PictureTimeLine& pictureTimeLine() { return timeLine_; }
    const PictureTimeLine& pictureTimeLine() const { return timeLine_; }
    // What cuts a loop's wait short: its run flag, a seek posted to it (when
    // `seeks`), or the state leaving `seenState`.
    WaitCutShort videoWaitCutShort(bool seeks, PlayState seenState) const;
    WaitCutShort audioWaitCutShort(bool seeks, PlayState seenState) const;

    // ---- The video loop. ----
    bool videoRuns() const { return videoRunFlag_.load() != 0; }
    // A step back was asked for and its picture is not on show yet. Asks
    // that come while one is served make one more step back.
    bool stepBackAsked() const { return stepBacksAsked_.load() != stepBacksServed_.load(); }
    // The ask the loop is to serve now, if any; it says when it has shown
    // that ask's picture, so that the ask stays visible until then.
    std::optional<std::uint32_t> stepBackToServe() const {
        const std::uint32_t asked = stepBacksAsked_.load();
        if (asked == stepBacksServed_.load()) return std::nullopt;
        return asked;
    }
    void stepBackServed(std::uint32_t ask) { stepBacksServed_ = ask; }
    bool playsBackwards() const { return backwards_.load(); }
    SeekRequest& videoSeek() { return videoSeek_; }
    // A run starts: its recording's facts, position 0, rate 1.
    void beginRecording(const RecordingFacts& facts);
    void setPictureSize(std::int32_t width, std::int32_t height);
    void setPosition(std::int32_t positionMs) { positionMs_ = positionMs; }
    // The run's time line has begun, or the run gave up before it did.
    void endTimeLineWait() { timeLineComing_ = false; }
    // The run ends: no time line, Stopped, no duration and position 0.
    void endRecording();

    // ---- The audio loop. ----
    bool audioRuns() const { return audioRunFlag_.load() != 0; }
    SeekRequest& audioSeek() { return audioSeek_; }
    // The video loop is still getting the run's first picture ready.
    bool timeLineComing() const { return timeLineComing_.load(); }

private:
    friend struct PlaybackContextAccess;  // tests that stand in for a loop or the window

    // Held by every operation for its whole course: videoLock, then audioLock.
    class OperationHold {
    public:
        explicit OperationHold(PlaybackContext& context) : video_(context.videoLock_), audio_(context.audioLock_) {}

    private:
        std::lock_guard<std::recursive_mutex> video_;
        std::lock_guard<std::recursive_mutex> audio_;
    };

    bool isPlayingWithVideoThread() const;
    void endThreads();
    void applyRate(double asked, double bounded);
    void goOnAfterStepBack();
    void endBackwards();
    void startAudioThread(const RunRecordings& recordings);
    void silenceSound();
    void bringSoundBack();

    PlaybackWindow& window_;
    FramePresenter& presenter_;
    SteadyLoopClock steadyClock_;
    LoopClock* clock_;
    SilentAudioLoop silentAudio_;
    AudioLoopBody* audioLoop_;
    LoopWaker waker_;

    // ---- Window thread only. ----
    std::string recordingPath_;
    RunRecordings recordings_;  // each run plays a copy taken by play
    RunRecordings runRecordings_;  // what the run held plays
    // The loops' readers stand elsewhere than the picture on show since a
    // step back: going forwards begins with a seek to that picture.
    bool steppedBack_ = false;
    std::thread videoThread_;
    std::thread audioThread_;
    // The design's two locks, videoLock before audioLock. Every operation
    // holds both for its whole course, so operations never interleave, even
    // when a test or a bench drives the context from a thread of its own;
    // in the program every caller is the window thread and they never
    // contend. They guard nothing against the loops, which take neither.
    std::recursive_mutex videoLock_;
    std::recursive_mutex audioLock_;

    // ---- Written by the window thread, read by the loops. ----
    std::atomic<std::int32_t> videoRunFlag_{0};  // up from play until stop
    std::atomic<std::int32_t> audioRunFlag_{0};  // the same, and down while the rate is not 1
    std::atomic<double> rate_{1.0};              // also set to 1 by the video loop at a run's start
    std::atomic<LatePictures> latePictures_{LatePictures::Shown};
    SeekRequest videoSeek_;                      // taken by the video loop
    SeekRequest audioSeek_;                      // taken by the audio loop
    std::atomic<std::uint32_t> stepBacksAsked_{0};   // counted up by stepBack()
    std::atomic<std::uint32_t> stepBacksServed_{0};  // the last ask the video loop served
    std::atomic<bool> backwards_{false};         // while Playing: backwards

    // ---- Both: the window's transitions and the video loop's (play_state.h). ----
    RunState playState_;

    // ---- Written by the video loop, read by the window and the sound. ----
    std::atomic<std::int32_t> durationMs_{0};
    std::atomic<std::int32_t> positionMs_{0};
    std::atomic<std::int32_t> videoWidth_{0};
    std::atomic<std::int32_t> videoHeight_{0};
    std::atomic<bool> hasAudio_{false};
    PictureTimeLine timeLine_;
    // True from the start of a run (set by play) until the video loop has
    // begun the run's time line (once its first frame has been through the
    // decoder) or has given up before it: the sound waits for the picture
    // rather than start alone a moment before it.
    std::atomic<bool> timeLineComing_{false};
    FrameImage frameImage_;
};

}  // namespace halvera::playback
