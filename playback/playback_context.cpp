#include "playback/playback_context.h"

#include <pthread.h>
#include <system_error>

#include "platform/logging/log_categories.h"
#include "playback/playback_texts.h"
#include "playback/rate_control.h"
#include "playback/tenth_jump.h"
#include "playback/video_loop.h"

namespace halvera::playback {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Starts `body` on a thread named `name` (at most 15 characters), so that
// a debugger, top -H or a test can tell the playback threads apart.
template <class Body>
std::thread startThread(const char* name, Body&& body) {
    try {
        return std::thread([name, body = std::forward<Body>(body)]() mutable {
            pthread_setname_np(pthread_self(), name);
            body();
        });
    } catch (const std::system_error&) {
        return {};  // the handle stays none
    }
}

}  // namespace

PlaybackContext::PlaybackContext(PlaybackWindow& window, FramePresenter& presenter, LoopClock* clock,
                                 AudioLoopBody* audioLoop)
    : window_(window),
      presenter_(presenter),
      clock_(clock != nullptr ? clock : &steadyClock_),
      audioLoop_(audioLoop != nullptr ? audioLoop : &silentAudio_) {}

PlaybackContext::~PlaybackContext() { endThreads(); }

void PlaybackContext::endThreads() {
    videoRunFlag = 0;
    audioRunFlag = 0;
    waker_.wake();
    if (videoThread_.joinable()) videoThread_.join();
    if (audioThread_.joinable()) audioThread_.join();
}

bool PlaybackContext::isPlayingWithVideoThread() const {
    return playState.load() == PlayState::Playing && hasVideoThread();
}

void PlaybackContext::play() {
    if (hasVideoThread()) return;
    {
        const Hold hold(videoLock);
        videoRunFlag = 1;
        audioRunFlag = 1;
        positionTickMs = 0;  // no picture of this run yet
        timeLineComing = true;
    }
    const std::string path = recordingPath;
    runPath_ = path;
    qCDebug(logging::playback, "a run of %s starts", path.c_str());
    videoThread_ = startThread(kVideoThreadName, [this, path] { videoLoop(*this, path); });
    if (!audioThread_.joinable()) startAudioThread(path);
}

void PlaybackContext::startAudioThread(const std::string& path) {
    audioThread_ = startThread(kAudioThreadName, [this, path] { audioLoop_->run(*this, path); });
}

void PlaybackContext::stop() {
    if (hasVideoThread() || hasAudioThread()) qCDebug(logging::playback, "the run stops");
    if (hasVideoThread()) {
        {
            const Hold hold(videoLock);
            videoRunFlag = 0;
            playState.stop();
        }
        waker_.wake();
        videoThread_.join();
    }
    if (hasAudioThread()) {
        {
            const Hold hold(audioLock);
            audioRunFlag = 0;
        }
        waker_.wake();
        audioThread_.join();
    }
    window_.setSliderPosition(0);
}

void PlaybackContext::closeRecording() {
    stop();
    recordingPath.clear();
    {
        const Hold hold(videoLock);
        playState.close();
    }
    window_.setSliderPosition(0);
    window_.leaveFullScreen();
}

void PlaybackContext::togglePause() {
    if (!hasVideoThread()) return;
    const Hold hold(videoLock);
    if (playState.pause()) {
        window_.setPlayButtonText(kPlayButtonPausedText);
    } else if (playState.resume()) {
        window_.setPlayButtonText(kPlayButtonPlayingText);
    }
    waker_.wake();
}

void PlaybackContext::stepFrame() {
    if (!hasVideoThread()) return;
    {
        const Hold hold(videoLock);
        playState.step();
    }
    waker_.wake();
}

void PlaybackContext::requestSeek(std::int32_t timeMs) {
    if (!hasVideoThread() || !hasAudioThread()) return;
    qCDebug(logging::playback, "seek asked for: %d ms", timeMs == 1 ? 0 : timeMs);
    {
        const Hold holdVideo(videoLock);
        const Hold holdAudio(audioLock);
        videoSeekRequest = timeMs;
        audioSeekRequest = timeMs;
    }
    waker_.wake();
}

void PlaybackContext::setRate(double newRate) {
    if (!isPlayingWithVideoThread()) return;
    if (newRate != 1.0) silenceSound();
    const double bounded = clampRate(newRate);
    qCDebug(logging::playback, "rate %.2f%s", bounded, newRate == 1.0 ? "" : ": the sound is silenced");
    {
        const Hold hold(videoLock);
        rate = bounded;
    }
    if (newRate == 1.0) bringSoundBack();
}

// The sound is heard at rate 1 only: any other rate ends the audio loop,
// whose thread stays held until the rate is 1 again or the run ends.
void PlaybackContext::silenceSound() {
    if (!hasAudioThread()) return;
    {
        const Hold hold(audioLock);
        audioRunFlag = 0;
    }
    waker_.wake();
}

// Back at rate 1 after a rate that ended the sound: the audio loop starts
// over at the picture's place, and gets in step with it as after a seek.
void PlaybackContext::bringSoundBack() {
    if (!hasAudioThread() || audioRunFlag.load() != 0) return;
    audioThread_.join();  // the loop ends by itself once its flag is down
    {
        const Hold holdVideo(videoLock);
        const Hold holdAudio(audioLock);
        audioRunFlag = 1;
        const std::int32_t position = positionMs.load();
        audioSeekRequest = position > 1 ? position : 1;  // 1 asks for time 0
    }
    qCDebug(logging::playback, "the sound comes back at %d ms", positionMs.load());
    startAudioThread(runPath_);
}

void PlaybackContext::adjustRate(double step) {
    if (!isPlayingWithVideoThread()) return;
    double current = 0;
    {
        const Hold hold(videoLock);
        current = rate;
    }
    setRate(current + step);
}

void PlaybackContext::slower() { setRate(slowerRate(rate)); }

void PlaybackContext::faster() { setRate(fasterRate(rate)); }

void PlaybackContext::jumpPrevious() {
    if (!isPlayingWithVideoThread() || !hasAudioThread()) return;
    const Hold holdVideo(videoLock);
    const Hold holdAudio(audioLock);
    const std::int32_t duration = durationMs;
    if (duration <= 0) return;  // no tenths to jump between
    const std::int32_t target = previousTenthStart(duration, positionMs);
    requestSeek(target == 0 ? 1 : target);
}

void PlaybackContext::jumpNext() {
    if (!isPlayingWithVideoThread() || !hasAudioThread()) return;
    const Hold holdVideo(videoLock);
    const Hold holdAudio(audioLock);
    const std::int32_t duration = durationMs;
    if (duration <= 0) return;
    const std::int32_t target = nextTenthStart(duration, positionMs);
    if (target != 0) requestSeek(target);
}

}  // namespace halvera::playback
