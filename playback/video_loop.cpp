#include "video_loop.h"

#include <custommp4.h>
#include <h264dec.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback_context.h"
#include "playback_limits.h"
#include "playback_texts.h"
#include "rate_control.h"

namespace halvera::playback {
namespace {

// Longest time that a run goes on after its last frame to reach the
// recording's duration: a duration far beyond the last frame (a damaged or
// odd recording) must not keep a still picture up for minutes.
constexpr double kMaxTailMs = 10'000;

// The picture benchmark's opt-in trace (HALVERA_TRACE_PICTURES): when a run
// starts and when a seek is taken, on standard error, in the format of the
// display layer's trace.
void traceLoopEvent(const char* event) {
    static const bool on = [] {
        const char* value = std::getenv("HALVERA_TRACE_PICTURES");
        return value != nullptr && *value != '\0';
    }();
    if (!on) return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(stderr, "picture-trace %s %" PRId64 "\n", event, static_cast<std::int64_t>(now.count()));
}

DecoderAttributes decoderAttributesFor(std::uint32_t width, std::uint32_t height) {
    DecoderAttributes attributes{};
    attributes.words[1] = 0;
    attributes.words[2] = width / 16;
    attributes.words[3] = height / 16;
    attributes.words[4] = 16;
    attributes.words[5] = 17;
    return attributes;
}

class VideoRun {
public:
    VideoRun(PlaybackContext& context, CustomMp4File* file, H264DecHandle decoder)
        : context_(context), file_(file), decoder_(decoder),
          area_(static_cast<std::size_t>(context.videoWidth.load()) *
                static_cast<std::size_t>(context.videoHeight.load())),
          timeLine_{0, context.clock().tickMs()} {}

    void playFrames() {
        while (context_.videoRunFlag.load() != 0 && context_.positionMs.load() < context_.durationMs.load()) {
            takeSeekRequest();
            std::uint32_t timeStamp = 0;
            std::uint32_t delta = 0;
            std::uint8_t frameType = 0;
            const std::uint32_t bytes = custommp4_read_video_frame(file_, frameBuffer_.data(), kFrameBufferSize,
                                                                   &timeStamp, &delta, &frameType);
            if (bytes == 0) {
                waitOnTail();
                continue;
            }
            if (timeStamp > static_cast<std::uint32_t>(context_.durationMs.load())) return;
            if (!showFrame(bytes, timeStamp, delta)) continue;
            if (pausedAfterFrame()) pause();
        }
    }

private:
    void takeSeekRequest() {
        // Taking the request and clearing it in one step loses no request
        // posted while the seek runs.
        const std::int32_t request = context_.videoSeekRequest.exchange(0);
        if (request == 0) return;
        traceLoopEvent("seek");
        custommp4_seek_to_time_stamp(file_, request == 1 ? 0u : static_cast<std::uint32_t>(request));
    }

    // Decodes, keeps and presents one frame and waits for its delay; false
    // when the decoder gave no picture.
    bool showFrame(std::uint32_t bytes, std::uint32_t timeStamp, std::uint32_t delta) {
        LoopClock& clock = context_.clock();
        const PlayState stateAtStart = context_.playState.load();  // a change from here on ends the wait
        const std::uint32_t decodeStart = clock.tickMs();
        if (H264DecAU(decoder_, frameBuffer_.data(), bytes, 0, &picture_, 0) != 0) return false;
        context_.positionTickMs = decodeStart;
        context_.positionMs = static_cast<std::int32_t>(timeStamp);
        timeLine_ = {static_cast<double>(timeStamp), decodeStart};
        tailEndMs_.reset();
        H264DecImageEnhance(decoder_, &picture_, kImageEnhanceStrength);
        context_.frameImage.store(picture_.y, picture_.cr, picture_.cb, area_);
        context_.presenter().present(picture_.y, picture_.cr, picture_.cb);

        const std::uint32_t delay = frameDelayMs(delta, context_.delayFactor.load());
        const std::uint32_t now = clock.tickMs();
        const std::uint32_t elapsed = now - decodeStart;
        if (elapsed < delay)
            wait(LoopWait::FramePacing, now, delay - elapsed, &context_.videoSeekRequest, stateAtStart);
        return true;
    }

    // A single step ends in Paused; true when the loop is to pause now.
    bool pausedAfterFrame() {
        PlayState seen = PlayState::Step;
        return context_.playState.compare_exchange_strong(seen, PlayState::Paused) || seen == PlayState::Paused;
    }

    // Shows the same picture every 40 ms until the state leaves Paused or
    // the run ends. The time line stands still meanwhile.
    void pause() {
        advanceTimeLine(context_.clock().tickMs());
        do {
            context_.presenter().present(picture_.y, picture_.cr, picture_.cb);
            wait(LoopWait::Pause, context_.clock().tickMs(), kPauseIntervalMs, nullptr, PlayState::Paused);
        } while (context_.playState.load() == PlayState::Paused && context_.videoRunFlag.load() != 0);
        timeLine_.tick = context_.clock().tickMs();
    }

    // Moves the time line on by the time passed since it was last moved, at
    // the current rate.
    void advanceTimeLine(std::uint32_t now) {
        timeLine_.ms += static_cast<double>(now - timeLine_.tick) / context_.delayFactor.load();
        timeLine_.tick = now;
    }

    // The reader has no frame (after the last one, or after a damaged one):
    // the last picture stays up while the time line moves on to the end of
    // the recording, at most kMaxTailMs beyond the picture, in short waits
    // that a stop, seek or pause cuts short. Once the end is reached,
    // positionMs stands at the duration and the loop test ends the run.
    void waitOnTail() {
        const PlayState state = context_.playState.load();
        if (state == PlayState::Paused || state == PlayState::Step) {
            // A step finds no further frame: the run stays paused on the last picture.
            PlayState step = PlayState::Step;
            context_.playState.compare_exchange_strong(step, PlayState::Paused);
            pause();
            return;
        }
        const std::int32_t duration = context_.durationMs.load();
        if (!tailEndMs_) tailEndMs_ = std::min<double>(duration, context_.positionMs.load() + kMaxTailMs);
        const std::uint32_t now = context_.clock().tickMs();
        advanceTimeLine(now);
        context_.positionTickMs = now;
        if (timeLine_.ms >= *tailEndMs_) {
            context_.positionMs = duration;
            return;
        }
        context_.positionMs = static_cast<std::int32_t>(timeLine_.ms);
        const double leftMs = std::ceil((*tailEndMs_ - timeLine_.ms) * context_.delayFactor.load());
        const std::uint32_t step = static_cast<std::uint32_t>(std::min<double>(leftMs, kEmptyReadWaitMs));
        wait(LoopWait::EmptyRead, now, step, &context_.videoSeekRequest);
    }

    // The wait ends early when the run flag drops, a seek is posted (unless
    // `seekRequest` is null) or the state leaves `seenState`.
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, const std::atomic<std::int32_t>* seekRequest) {
        wait(kind, fromTick, ms, seekRequest, context_.playState.load());
    }
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, const std::atomic<std::int32_t>* seekRequest,
              PlayState seenState) {
        const WaitCutShort cutShort{&context_.videoRunFlag, seekRequest, &context_.playState, seenState};
        context_.clock().wait(kind, fromTick, ms, context_.waker(), cutShort);
    }

    PlaybackContext& context_;
    CustomMp4File* file_;
    H264DecHandle decoder_;
    std::size_t area_;
    std::vector<std::uint8_t> frameBuffer_ = std::vector<std::uint8_t>(kFrameBufferSize, 0);
    DecodedPicture picture_{};
    // Where the recording's time line stood at a tick: the time stamp of the
    // picture shown, moving on with the clock while no further frame comes.
    struct TimeLinePoint {
        double ms = 0;
        std::uint32_t tick = 0;
    } timeLine_;
    // Where the wait after the last frame ends; none while frames come.
    std::optional<double> tailEndMs_;
};

void takeRecordingFacts(PlaybackContext& context, CustomMp4File* file) {
    context.hasAudio = custommp4_has_audio(file);
    context.durationMs = static_cast<std::int32_t>(custommp4_get_duration(file));
    context.positionMs = 0;
    context.delayFactor = 1.0;
    context.rate = 1.0;
    context.videoWidth = custommp4_get_width(file);
    context.videoHeight = custommp4_get_height(file);
}

void endRun(PlaybackContext& context) {
    context.playState = PlayState::Stopped;
    context.durationMs = 0;
    context.positionMs = 0;
    context.window().repaint();
}

}  // namespace

void videoLoop(PlaybackContext& context, const std::string& recordingPath) {
    traceLoopEvent("run");
    PlaybackWindow& window = context.window();
    CustomMp4File* file = custommp4_open(recordingPath.c_str(), CUSTOMMP4_MODE_READ, 0);
    if (file == nullptr) {
        window.showMessage(openFailureText(recordingPath), std::string(kOpenFailureCaption), MessageIcon::Information);
        return;
    }
    if (custommp4_get_video_frame_count(file) == 0) {
        custommp4_close(file);
        window.showMessage(std::string(kNoVideoText), std::string(kNoVideoCaption), MessageIcon::Information);
        return;
    }
    takeRecordingFacts(context, file);
    const auto width = static_cast<std::uint32_t>(context.videoWidth.load());
    const auto height = static_cast<std::uint32_t>(context.videoHeight.load());
    window.fitToPicture(context.videoWidth, context.videoHeight);

    FramePresenter& presenter = context.presenter();
    if (!presenter.create(SurfaceFormat::Yv12, window.pictureArea(), width, height)) {
        custommp4_close(file);
        return;
    }
    const DecoderAttributes attributes = decoderAttributesFor(width, height);
    H264DecHandle decoder = H264DecCreate(&attributes);
    if (decoder == nullptr) {
        custommp4_close(file);
        presenter.release();
        return;
    }
    context.playState = PlayState::Playing;
    context.frameImage.clear();

    VideoRun(context, file, decoder).playFrames();

    custommp4_close(file);
    presenter.release();
    H264DecDestroy(decoder);
    endRun(context);
}

}  // namespace halvera::playback
