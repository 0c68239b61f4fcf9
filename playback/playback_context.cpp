#include "playback/playback_context.h"

#include <pthread.h>
#include <system_error>

#include "platform/logging/log_categories.h"
#include "playback/playback_texts.h"
#include "playback/rate_control.h"
#include "playback/rate_ladder.h"
#include "playback/tenth_jump.h"
#include "playback/video_loop.h"

namespace halvera::playback {
namespace {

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
    videoRunFlag_ = 0;
    audioRunFlag_ = 0;
    waker_.wake();
    if (videoThread_.joinable()) videoThread_.join();
    if (audioThread_.joinable()) audioThread_.join();
}

PlaybackFacts PlaybackContext::facts() const {
    return {playState_.load(), durationMs_.load(), positionMs_.load(), videoWidth_.load(),
            videoHeight_.load(), hasAudio_.load(), rate_.load()};
}

WaitCutShort PlaybackContext::videoWaitCutShort(bool seeks, PlayState seenState) const {
    return {&videoRunFlag_, seeks ? &videoSeek_ : nullptr, &playState_.watched(), seenState};
}

WaitCutShort PlaybackContext::audioWaitCutShort(bool seeks, PlayState seenState) const {
    return {&audioRunFlag_, seeks ? &audioSeek_ : nullptr, &playState_.watched(), seenState};
}

void PlaybackContext::beginRecording(const RecordingFacts& facts) {
    hasAudio_ = facts.hasAudio;
    durationMs_ = facts.durationMs;
    positionMs_ = 0;
    rate_ = 1.0;
    videoWidth_ = facts.videoWidth;
    videoHeight_ = facts.videoHeight;
}

void PlaybackContext::setPictureSize(std::int32_t width, std::int32_t height) {
    videoWidth_ = width;
    videoHeight_ = height;
}

void PlaybackContext::endRecording() {
    timeLine_.close();  // no picture time line to follow from here on
    playState_.endRun();
    durationMs_ = 0;
    positionMs_ = 0;
}

bool PlaybackContext::isPlayingWithVideoThread() const {
    return playState_.load() == PlayState::Playing && hasVideoThread();
}

void PlaybackContext::setRecordingPath(std::string path) {
    const OperationHold hold(*this);
    recordingPath_ = path;
    recordings_ = RunRecordings(std::move(path));
}

void PlaybackContext::setRecordingChain(std::vector<ChainLink> chain) {
    const OperationHold hold(*this);
    recordings_ = RunRecordings(std::move(chain));
    recordingPath_ = recordings_.path;
}

void PlaybackContext::play() {
    const OperationHold hold(*this);
    if (hasVideoThread()) return;
    videoRunFlag_ = 1;
    audioRunFlag_ = 1;
    timeLine_.close();  // no picture of this run yet
    timeLineComing_ = true;
    runRecordings_ = recordings_;
    qCDebug(logging::playback, "a run of %s starts%s", runRecordings_.firstPath().c_str(),
            runRecordings_.isChain() ? ", the first of a chain" : "");
    videoThread_ = startThread(kVideoThreadName, [this, recordings = runRecordings_] { videoLoop(*this, recordings); });
    if (!audioThread_.joinable()) startAudioThread(runRecordings_);
}

void PlaybackContext::startAudioThread(const RunRecordings& recordings) {
    audioThread_ =
        startThread(kAudioThreadName, [this, recordings] { audioLoop_->run(*this, recordings); });
}

void PlaybackContext::stop() {
    const OperationHold hold(*this);
    if (hasVideoThread() || hasAudioThread()) qCDebug(logging::playback, "the run stops");
    backwards_ = false;
    steppedBack_ = false;
    if (hasVideoThread()) {
        videoRunFlag_ = 0;
        playState_.stop();
        waker_.wake();
        videoThread_.join();
    }
    stepBacksServed_ = stepBacksAsked_.load();  // none left for the next run
    if (hasAudioThread()) {
        audioRunFlag_ = 0;
        waker_.wake();
        audioThread_.join();
    }
    window_.setSliderPosition(0);
}

void PlaybackContext::closeRecording() {
    const OperationHold hold(*this);
    stop();
    recordingPath_.clear();
    recordings_ = RunRecordings();
    playState_.close();
    window_.setSliderPosition(0);
    window_.leaveFullScreen();
}

void PlaybackContext::togglePause() {
    const OperationHold hold(*this);
    if (!hasVideoThread()) return;
    if (playState_.pause()) {
        endBackwards();
        window_.setPlayButtonText(kPlayButtonPausedText);
    } else if (playState_.load() == PlayState::Paused) {
        goOnAfterStepBack();
        if (playState_.resume()) window_.setPlayButtonText(kPlayButtonPlayingText);
    }
    waker_.wake();
}

void PlaybackContext::stepFrame() {
    const OperationHold hold(*this);
    if (!hasVideoThread()) return;
    endBackwards();
    goOnAfterStepBack();
    playState_.step();
    waker_.wake();
}

void PlaybackContext::stepBack() {
    const OperationHold hold(*this);
    if (!hasVideoThread()) return;
    const PlayState state = playState_.load();
    if (state != PlayState::Playing && state != PlayState::Paused && state != PlayState::Step) return;
    endBackwards();
    ++stepBacksAsked_;
    steppedBack_ = true;
    playState_.step();
    waker_.wake();
}

void PlaybackContext::playBackwards() {
    const OperationHold hold(*this);
    if (!hasVideoThread()) return;
    const PlayState state = playState_.load();
    if (state != PlayState::Playing && state != PlayState::Paused) return;
    qCDebug(logging::playback, "backwards: the sound is silenced");
    silenceSound();
    steppedBack_ = true;
    backwards_ = true;
    if (playState_.resume()) window_.setPlayButtonText(kPlayButtonPlayingText);
    waker_.wake();
}

// Backwards ends: the readers stand elsewhere than the picture on show,
// and the sound comes back with the next Play at rate 1.
void PlaybackContext::endBackwards() {
    if (!backwards_.exchange(false)) return;
    steppedBack_ = true;
}

// The picture on show lies at the position: both loops seek to just after
// it, and the video loop shows the next picture first.
void PlaybackContext::goOnAfterStepBack() {
    if (!steppedBack_) return;
    steppedBack_ = false;
    requestSeek(positionMs_.load() + 1);
    if (rate_.load() == 1.0) bringSoundBack();
}

void PlaybackContext::requestSeek(std::int32_t timeMs) {
    const OperationHold hold(*this);
    if (!hasVideoThread() || !hasAudioThread()) return;
    steppedBack_ = false;
    qCDebug(logging::playback, "seek asked for: %d ms", timeMs);
    videoSeek_.post(timeMs);
    audioSeek_.post(timeMs);
    waker_.wake();
}

void PlaybackContext::setRate(double newRate) {
    const OperationHold hold(*this);
    applyRate(newRate, clampRate(newRate));
}

void PlaybackContext::doubleRate() {
    const OperationHold hold(*this);
    const double doubled = doubledRate(rate_.load());
    applyRate(doubled, doubled);
}

void PlaybackContext::halveRate() {
    const OperationHold hold(*this);
    const double halved = halvedRate(rate_.load());
    applyRate(halved, halved);
}

// `asked` is the rate a command asked for, `bounded` the one it gets: the
// sound is heard only when 1 was asked for.
void PlaybackContext::applyRate(double asked, double bounded) {
    if (!isPlayingWithVideoThread()) return;
    if (asked != 1.0) silenceSound();
    qCDebug(logging::playback, "rate %.2f%s", bounded, asked == 1.0 ? "" : ": the sound is silenced");
    rate_ = bounded;
    if (asked == 1.0 && !backwards_.load()) bringSoundBack();
}

// The sound is heard at rate 1 only: any other rate ends the audio loop,
// whose thread stays held until the rate is 1 again or the run ends.
void PlaybackContext::silenceSound() {
    if (!hasAudioThread()) return;
    audioRunFlag_ = 0;
    waker_.wake();
}

// Back at rate 1 after a rate that ended the sound: the audio loop starts
// over at the picture's place, and gets in step with it as after a seek.
void PlaybackContext::bringSoundBack() {
    if (!hasAudioThread() || audioRunFlag_.load() != 0) return;
    audioThread_.join();  // the loop ends by itself once its flag is down
    audioRunFlag_ = 1;
    const std::int32_t position = positionMs_.load();
    audioSeek_.post(position);
    qCDebug(logging::playback, "the sound comes back at %d ms", position);
    startAudioThread(runRecordings_);
}

void PlaybackContext::adjustRate(double step) {
    const OperationHold hold(*this);
    if (!isPlayingWithVideoThread()) return;
    setRate(designedBaseRate(rate_.load()) + step);
}

void PlaybackContext::slower() {
    const OperationHold hold(*this);
    setRate(slowerRate(designedBaseRate(rate_.load())));
}

void PlaybackContext::faster() {
    const OperationHold hold(*this);
    setRate(fasterRate(designedBaseRate(rate_.load())));
}

void PlaybackContext::jumpPrevious() {
    const OperationHold hold(*this);
    if (!isPlayingWithVideoThread() || !hasAudioThread()) return;
    const std::int32_t duration = durationMs_.load();
    if (duration <= 0) return;  // no tenths to jump between
    requestSeek(previousTenthStart(duration, positionMs_.load()));
}

void PlaybackContext::jumpNext() {
    const OperationHold hold(*this);
    if (!isPlayingWithVideoThread() || !hasAudioThread()) return;
    const std::int32_t duration = durationMs_.load();
    if (duration <= 0) return;
    const std::int32_t target = nextTenthStart(duration, positionMs_.load());
    if (target != 0) requestSeek(target);
}

}  // namespace halvera::playback
