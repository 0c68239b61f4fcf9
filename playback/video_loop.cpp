#include "playback/video_loop.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "container/custommp4_format.h"
#include "platform/display/picture_trace.h"
#include "platform/h264dec/h264dec.h"
#include "platform/h264dec/h264dec_owner.h"
#include "platform/h264dec/kept_picture.h"
#include "platform/logging/log_categories.h"
#include "playback/key_frame_choice.h"
#include "playback/late_pictures.h"
#include "playback/playback_context.h"
#include "playback/playback_limits.h"
#include "playback/backward_pace.h"
#include "playback/decode_ahead.h"
#include "playback/frame_source.h"
#include "playback/picture_deadlines.h"
#include "playback/picture_decoding.h"
#include "playback/picture_history.h"
#include "playback/playback_texts.h"
#include "playback/rate_control.h"
#include "playback/recording_reads.h"

namespace halvera::playback {
namespace {

// Longest time that a run goes on after its last frame to reach the
// recording's duration: a duration far beyond the last frame (a damaged or
// odd recording) must not keep a still picture up for minutes.
constexpr double kMaxTailMs = 10'000;
// Frames decoded ahead while playing plainly, and the pictures' bytes they
// may hold: eight 704x576 pictures (5 ms of decoding), four of 1280x720, no
// 1920x1080 one (two would not fit: 3 MB each).
constexpr std::size_t kMostFramesDecodedAhead = 8;
constexpr std::size_t kDecodeAheadBytes = 11 * 512 * 1024;
// 704x576 comes from libavcodec with rows of 768 and 384 bytes.
static_assert(kDecodeAheadBytes / display::PicturePlanes::bytesFor(768, 384, 576) == kMostFramesDecodedAhead);
static_assert(kDecodeAheadBytes / display::PicturePlanes::bytesFor(1920, 960, 1080) < 2);

// Where a time stamp lies on the run's time line: milliseconds from the
// origin (the first segment's start), a stamp before the origin at 0.
double runTimeOf(std::int64_t stamp, std::uint32_t origin) {
    return stamp > static_cast<std::int64_t>(origin) ? static_cast<double>(stamp - origin) : 0.0;
}

// A decoded picture's planes as decoded, held by reference.
display::PicturePlanes planesOf(const DecodedPicture& picture) {
    display::PicturePlanes planes;
    planes.luma = picture.y;
    planes.cr = picture.cr;
    planes.cb = picture.cb;
    planes.lumaPitch = picture.y_pitch;
    planes.chromaPitch = picture.chroma_pitch;
    planes.width = picture.width;
    planes.height = picture.height;
    planes.sampleAspect = picture.sample_aspect_den != 0
                              ? static_cast<double>(picture.sample_aspect_num) / picture.sample_aspect_den
                              : 1.0;
    planes.keeper = h264dec::keepPicture(picture);
    return planes;
}

class VideoRun {
public:
    VideoRun(PlaybackContext& context, FrameSource& source, H264DecHandle decoder)
        : context_(context), source_(source), decoder_(decoder), ahead_(source, decoder), origin_(source.facts().origin),
          timeLine_{0, context.clock().tickMs()} {}

    void playFrames() {
        while (context_.videoRuns() && runTimeLeft()) {
            if (const std::optional<std::uint32_t> ask = context_.stepBackToServe()) {
                stepBack(*ask);
                continue;
            }
            takeSeekRequest();
            // A seek's picture comes forwards first.
            if (context_.playsBackwards() && !seekTarget_ && context_.state() == PlayState::Playing) {
                showPictureBefore();
                continue;
            }
            backwardPace_.stop();
            // Paused after going backwards: the reader stands elsewhere until
            // the seek that going forwards begins with.
            if (wentBackwards_ && !seekTarget_ && context_.state() == PlayState::Paused) {
                pause();
                continue;
            }
            const FrameRead read = ahead_.read(frameBuffer_);
            if (read.outcome != Outcome::Done) {
                // The end and a frame passed over are treated alike: the
                // pictures held come first, then the last one stays up.
                noteNoFrame(read);
                if (!showHeldPicture() && !showLastPassedOver()) waitOnTail();
                continue;
            }
            const std::uint32_t timeStamp = read.timeStamp;
            if (runTimeOf(timeStamp, origin_) > context_.facts().durationMs) {
                // The pictures the decoder still holds belong to earlier frames.
                while (showHeldPicture() && runGoesOn()) {
                }
                if (context_.videoRuns() && context_.videoSeek().pending()) continue;
                return;
            }
            if (passedOverForPace(read)) continue;
            rememberSpacing(timeStamp, read.delta);
            const PlayState stateAtStart = context_.state();  // a change from here on ends the wait
            const std::uint32_t decodeStart = context_.clock().tickMs();
            if (ahead_.decode(std::span(frameBuffer_).first(read.bytes), timeStamp, picture_) != Outcome::Done) {
                qCDebug(logging::video, "the frame at %.0f ms gave no picture (before a key frame, damaged, or held back)",
                        runTimeOf(timeStamp, origin_));
                beginTimeLine();
                framesWithoutPicture_ = true;
                continue;
            }
            // Timed only while key frames are chosen by it: a read of the clock
            // is not free.
            if (keyFrameChoice_.keyFramesOnly()) lastDecodeMs_ = context_.clock().tickMs() - decodeStart;
            if (!takePicture(decodeStart, stateAtStart)) continue;
            if (pausedAfterFrame()) pause();
        }
    }

private:
    // Says why a read gave no frame: the end of the frames once, each frame
    // passed over as it comes.
    void noteNoFrame(const FrameRead& read) {
        if (read.outcome == Outcome::Damaged) {
            qCDebug(logging::video, "the frame at %.0f ms could not be read (damaged or too long): passed over",
                    runTimeOf(read.timeStamp, origin_));
            framesEnded_ = false;
        } else if (!framesEnded_) {
            qCDebug(logging::video, "the frames end");
            framesEnded_ = true;
        }
    }

    // The run's time line begins, picture or not, once the first frame
    // has been through the decoder: a first picture slow to decode (a large
    // key frame on a busy machine) must not leave the sound, which waits for
    // the line, ahead of it. The line stood still until now.
    void beginTimeLine() {
        if (timeLineBegun_) return;
        timeLineBegun_ = true;
        timeLine_.tick = context_.clock().tickMs();
        publishPosition(timeLine_.ms, timeLine_.tick);
        qCDebug(logging::video, "the time line begins at %.0f ms", timeLine_.ms);
    }

    // The picture's time line as the window and the sound see it.
    void publishPosition(double ms, std::uint32_t tick) {
        const auto position = static_cast<std::int32_t>(ms);
        context_.setPosition(position);
        context_.pictureTimeLine().show(position, tick);
        context_.endTimeLineWait();
    }

    // The position has not reached the duration.
    bool runTimeLeft() const {
        const PlaybackFacts facts = context_.facts();
        return facts.positionMs < facts.durationMs;
    }

    bool runGoesOn() const { return context_.videoRuns() && !context_.videoSeek().pending() && runTimeLeft(); }

    void takeSeekRequest() {
        // A request posted while the seek runs stays pending for the next turn.
        const std::optional<std::int32_t> request = context_.videoSeek().take();
        if (!request) return;
        display::tracePictureEvent("seek");
        // A place before the time line (Prev in its first tenth) moves nothing.
        if (*request < 0) return;
        const auto target = static_cast<std::uint32_t>(*request);
        const std::int64_t targetStamp = std::int64_t{origin_} + target;
        if (targetStamp > UINT32_MAX ||
            source_.seekToKeyFrameAtOrBefore(static_cast<std::uint32_t>(targetStamp)) != Outcome::Done)
            return;
        ahead_.drop();
        framesEnded_ = false;
        // The reader stands on the key frame at or before the place asked
        // for: pictures held for the old place are dropped, the pictures
        // before that place are decoded but not shown, and the time line
        // goes on from the place asked for with the first picture at or
        // after it. A key frame after it (a seek before the first key
        // frame) comes at its own time.
        H264DecReset(decoder_);
        spacings_.clear();
        keyFrameChoice_.restart();
        history_.clear();
        deadlines_.restart();
        wentBackwards_ = false;
        timeLine_ = {static_cast<double>(target), context_.clock().tickMs()};
        framesWithoutPicture_ = true;
        seekTarget_ = targetStamp;
        passedOver_ = false;
        picturesPassedOver_ = 0;
        qCDebug(logging::video, "seek to %u ms: decoding from the key frame at or before it", target);
    }

    // A picture came out of the decoder into picture_: shown at its own
    // time, or passed over when it lies before the place a seek asked for.
    // False when it was not shown.
    bool takePicture(std::uint32_t decodeStart, PlayState stateAtStart) {
        if (seekTarget_ && picture_.timestamp < *seekTarget_) {
            takeSpacing(picture_.timestamp);
            passedOver_ = true;
            ++picturesPassedOver_;
            return false;
        }
        if (seekTarget_)
            qCDebug(logging::video, "the seek landed on the picture at %.0f ms, %d pictures before it passed over",
                    runTimeOf(picture_.timestamp, origin_), picturesPassedOver_);
        seekTarget_.reset();
        passedOver_ = false;
        return showPicture(decodeStart, stateAtStart);
    }

    // The frames ran out while a seek was passing over pictures: no picture
    // lies at or after the place asked for, so the last one passed over,
    // still in picture_, is shown. False when there is none.
    bool showLastPassedOver() {
        if (!seekTarget_) return false;
        seekTarget_.reset();
        if (!passedOver_) return false;
        qCDebug(logging::video, "no picture at or after the seek's place: the last one before it is shown, at %.0f ms",
                runTimeOf(picture_.timestamp, origin_));
        passedOver_ = false;
        const PlayState stateAtStart = context_.state();
        if (showPicture(context_.clock().tickMs(), stateAtStart) && pausedAfterFrame()) pause();
        return true;
    }

    // At the end of the frames, the next picture that the decoder held back
    // (a stream with B-frames), shown as any other; false when none is left.
    bool showHeldPicture() {
        const PlayState stateAtStart = context_.state();
        const std::uint32_t decodeStart = context_.clock().tickMs();
        if (drainPicture(decoder_, picture_) != Outcome::Done) return false;
        if (takePicture(decodeStart, stateAtStart) && pausedAfterFrame()) pause();
        return true;
    }

    // From 16x on, and while the pictures lag behind the time line, frames
    // are passed over undecoded (key_frame_choice.h); the next picture then
    // waits for its own time, so that the time line keeps the rate.
    bool passedOverForPace(const FrameRead& read) {
        const std::uint32_t now = context_.clock().tickMs();
        const double factor = context_.delayFactor();
        FrameAtRead frame;
        frame.rate = 1.0 / factor;
        frame.keyFrame = read.frameType == custommp4::kKeyFrameType;
        if (frame.keyFrame) lastKeyFrameStamp_ = read.timeStamp;
        // The time line moves on at the rate from the last picture, also
        // over the frames passed over since.
        if (hasPicture_) {
            const auto passed = static_cast<std::int32_t>(now - timeLine_.tick);
            const double lineNow = timeLine_.ms + std::max(passed, 0) / factor;
            frame.lagMs = (lineNow - runTimeOf(read.timeStamp, origin_)) * factor;
        }
        // The time line's tick is the last picture's (or the end of a pause):
        // the next picture was due a frame's delay after it.
        if (hasPicture_ && !framesWithoutPicture_)
            frame.paceLagMs = static_cast<double>(static_cast<std::int32_t>(now - timeLine_.tick)) - lastDelayMs_;
        frame.sinceShownMs = now - lastShownTick_;
        frame.decodeMs = lastDecodeMs_;
        frame.seeking = seekTarget_.has_value();
        frame.stepping = context_.state() != PlayState::Playing;
        if (keyFrameChoice_.choose(frame) == FrameChoice::Decode) return false;
        framesWithoutPicture_ = true;
        history_.clear();
        return true;
    }

    // Keeps a stored frame's spacing until its picture is shown.
    void rememberSpacing(std::uint32_t timeStamp, std::uint32_t delta) {
        spacings_.push_back({timeStamp, delta});
        if (spacings_.size() > kMaxFramesAwaitingPicture) spacings_.pop_front();
        latestDelta_ = delta;
    }
    // The spacing of the frame stamped `timeStamp` (the latest frame's when
    // it is not known).
    std::uint32_t takeSpacing(std::int64_t timeStamp) {
        const auto frame = std::find_if(spacings_.begin(), spacings_.end(),
                                        [timeStamp](const FrameSpacing& f) { return f.timeStamp == timeStamp; });
        if (frame == spacings_.end()) return latestDelta_;
        const std::uint32_t delta = frame->delta;
        spacings_.erase(frame);
        return delta;
    }

    // Shows the picture in picture_ at its own time and waits for its
    // delay; false when a seek or stop came first and the picture was
    // dropped.
    bool showPicture(std::uint32_t decodeStart, PlayState stateAtStart) {
        LoopClock& clock = context_.clock();
        const double ownTime = runTimeOf(picture_.timestamp, origin_);
        const std::uint32_t delta = takeSpacing(picture_.timestamp);
        if (framesWithoutPicture_) {
            const std::optional<std::uint32_t> dueTick = waitUntilDue(ownTime, decodeStart);
            if (!dueTick) return false;
            decodeStart = *dueTick;  // the picture's delay counts from when it came due
            framesWithoutPicture_ = false;
            deadlines_.restart();
        }
        if (passedOverAsLate(ownTime, delta, stateAtStart)) return false;

        if (!followPictureSize()) return false;
        publishPosition(ownTime, decodeStart);
        timeLine_ = {ownTime, decodeStart};
        tailEndMs_.reset();
        H264DecImageEnhance(decoder_, &picture_, kImageEnhanceStrength);
        // Shown and kept in the colours the stream signals, so that a
        // snapshot holds what the screen shows.
        const display::PictureColours colours =
            display::coloursFromSignal(picture_.matrix_coefficients, picture_.full_range != 0);
        shown_ = planesOf(picture_);
        shownStamp_ = picture_.timestamp;
        // The history holds the current group: a key frame's picture starts it afresh.
        if (picture_.unit_timestamp == lastKeyFrameStamp_) history_.clear();
        const HeldPicture held{picture_.timestamp, shown_, colours};
        if (stateAtStart == PlayState::Playing)
            history_.keep(held, MostPictures{kPlayingHistoryPictures});
        else
            history_.keep(held);
        context_.frameImage().keep(shown_, colours);
        context_.presenter().setColours(colours);
        context_.presenter().presentPicture(shown_);
        // The picture's time is when the presenter has it.
        const std::uint32_t now = clock.tickMs();
        context_.pictureTimeLine().show(static_cast<std::int32_t>(ownTime), now);
        hasPicture_ = true;
        lastShownTick_ = now;

        // The next picture is due a frame's delay after this one was due.
        const double factor = context_.delayFactor();
        const std::uint32_t delay = frameDelayMs(delta, factor);
        lastDelayMs_ = delay;
        const std::uint32_t dueAt = deadlines_.dueAt(decodeStart, factor, delay);
        const std::uint32_t nextDue = deadlines_.showAndPlanNext(dueAt, delay, factor);
        const std::uint32_t waitFrom = decodeAheadWhilePlaying(factor, stateAtStart) ? clock.tickMs() : now;
        const auto left = static_cast<std::int32_t>(nextDue - waitFrom);  // signed: a deadline passed gives no wait
        if (left > 0)
            wait(LoopWait::FramePacing, waitFrom, static_cast<std::uint32_t>(left), WatchSeeks::Yes, stateAtStart);
        return true;
    }

    // Plain playback at 1x, with nothing asked of the loop: the frames to
    // come are decoded now, a few in a row (decode_ahead.h), as many as
    // fit in kDecodeAheadBytes of pictures. Large pictures decode one at a
    // time, as before: in-a-row decoding gains little there, and their
    // pictures would cost the most memory. True when frames were decoded.
    bool decodeAheadWhilePlaying(double factor, PlayState stateAtStart) {
        if (ahead_.holdsFrames() || factor != 1.0 || stateAtStart != PlayState::Playing) return false;
        if (context_.state() != PlayState::Playing || seekTarget_ || keyFrameChoice_.keyFramesOnly()) return false;
        if (context_.videoSeek().pending() || context_.stepBackAsked() || context_.playsBackwards()) return false;
        const std::size_t pictureBytes = shown_.bytes();
        if (pictureBytes == 0) return false;
        const std::size_t frames = std::min(kMostFramesDecodedAhead, kDecodeAheadBytes / pictureBytes);
        if (frames < 2) return false;
        const std::int64_t lastStamp = std::int64_t{origin_} + context_.facts().durationMs;
        ahead_.decodeAhead(frames, static_cast<std::uint32_t>(std::min<std::int64_t>(lastStamp, UINT32_MAX)));
        return true;
    }

    // A picture decoded after the next one was due is not shown when the
    // run passes late pictures over (late_pictures.h): the time line moves
    // on as if it had been, so the sound stays with it, and the next
    // picture is due on the same deadlines. The history then no longer
    // holds pictures shown one after another, and is cleared.
    bool passedOverAsLate(double ownTime, std::uint32_t delta, PlayState stateAtStart) {
        if (context_.latePictures() != LatePictures::PassedOver || !hasPicture_) return false;
        if (stateAtStart != PlayState::Playing || context_.state() != PlayState::Playing) return false;
        const double factor = context_.delayFactor();
        const std::uint32_t delay = frameDelayMs(delta, factor);
        const std::uint32_t now = context_.clock().tickMs();
        const std::uint32_t late = deadlines_.latenessAt(now, factor);
        if (!passesOverLatePicture(late, delay, 1.0 / factor)) return false;
        const std::uint32_t wasDue = deadlines_.nextDue();
        publishPosition(ownTime, wasDue);
        timeLine_ = {ownTime, wasDue};
        deadlines_.passOver(delay);
        lastDelayMs_ = delay;
        history_.clear();
        qCDebug(logging::video, "the picture at %.0f ms came %u ms late: passed over", ownTime, late);
        return true;
    }

    // A recording whose picture size changes (a recorder whose settings
    // changed mid-recording): at the first picture of the new size the
    // presenter is made anew for it and the window fits it, as at the start
    // of a run. False when no presenter can be had for the new size; the
    // picture is then not shown.
    bool followPictureSize() {
        const auto width = static_cast<std::int32_t>(picture_.width);
        const auto height = static_cast<std::int32_t>(picture_.height);
        const PlaybackFacts facts = context_.facts();
        if (width == facts.videoWidth && height == facts.videoHeight) return presenting_;
        qCDebug(logging::video, "the picture size changes from %dx%d to %dx%d", facts.videoWidth, facts.videoHeight,
                width, height);
        context_.presenter().release();
        context_.setPictureSize(width, height);
        hasPicture_ = false;
        presenting_ = context_.presenter().create(SurfaceFormat::Yv12, context_.window().pictureArea(), picture_.width,
                                                  picture_.height);
        context_.window().fitToPicture(width, height);
        return presenting_;
    }

    // Frames passed over without a picture (before the first key frame, or
    // damaged ones) must not bring the next picture early: the time line
    // moves on with the clock, published step by step, until it reaches the
    // picture's own time. It stands still while paused. Gives the tick at
    // which the picture came due (`now` when it already was); none when the
    // run ends or a seek comes first.
    std::optional<std::uint32_t> waitUntilDue(double ownTime, std::uint32_t now) {
        if (!timeLineBegun_) {
            beginTimeLine();
            now = timeLine_.tick;
        }
        for (;;) {
            if (!context_.videoRuns() || context_.videoSeek().pending()) return std::nullopt;
            if (context_.state() == PlayState::Paused) {
                holdWhilePaused();
                now = context_.clock().tickMs();
                continue;
            }
            advanceTimeLine(now);
            if (timeLine_.ms >= ownTime) return now;
            publishPosition(timeLine_.ms, now);
            const double leftMs = std::ceil((ownTime - timeLine_.ms) * context_.delayFactor());
            const auto step = static_cast<std::uint32_t>(std::min<double>(leftMs, kPictureDueStepMs));
            wait(LoopWait::PictureDue, now, std::max<std::uint32_t>(step, 1), WatchSeeks::Yes);
            now = context_.clock().tickMs();
        }
    }

    // The picture shown before the one on show: from the history when it
    // holds it, else decoded again from the key frame before it. At the
    // recording's first picture nothing changes. Then paused, as after a
    // step forward; the reader stands elsewhere, and going forwards again
    // begins with a seek (PlaybackContext::stepBack).
    void stepBack(std::uint32_t ask) {
        if (hasPicture_) {
            std::optional<HeldPicture> previous = history_.before(shownStamp_);
            if (!previous) {
                decodeGroupBefore(shownStamp_);
                previous = history_.before(shownStamp_);
            }
            if (previous) showHeld(*previous);
        }
        context_.stepBackServed(ask);
        if (pausedAfterFrame()) pause();
    }

    // Playing backwards: the picture before the one on show, kept for the
    // time between the two at the rate (1 to 4). At the first picture it
    // stays up until the state or the direction changes.
    void showPictureBefore() {
        wentBackwards_ = true;
        const std::uint32_t start = context_.clock().tickMs();
        if (!backwardPace_.running()) backwardPace_.begin(start);
        const double factor = std::clamp(context_.delayFactor(), 0.25, 1.0);
        std::optional<HeldPicture> previous;
        if (hasPicture_) {
            previous = history_.before(shownStamp_);
            if (!previous) {
                decodeGroupBefore(shownStamp_);
                previous = history_.before(shownStamp_);
            }
        }
        if (!previous) {
            backwardPace_.stop();
            wait(LoopWait::Pause, start, kPauseIntervalMs, WatchSeeks::Yes, PlayState::Playing);
            return;
        }
        const auto delayBetween = [factor](std::int64_t later, std::int64_t earlier) {
            return frameDelayMs(static_cast<std::uint32_t>(std::clamp<std::int64_t>(later - earlier, 0, kMaxFrameDeltaMs)),
                                factor);
        };
        std::uint32_t now = context_.clock().tickMs();
        std::uint32_t delay = delayBetween(shownStamp_, previous->timeStamp);
        // Pictures whose time went by while a group was decoded again.
        while (backwardPace_.isPast(delay, now)) {
            std::optional<HeldPicture> earlier = history_.before(previous->timeStamp);
            if (!earlier) break;
            backwardPace_.advance(delay);
            delay = delayBetween(previous->timeStamp, earlier->timeStamp);
            previous = std::move(earlier);
        }
        showHeld(*previous);
        backwardPace_.advance(delay);
        now = context_.clock().tickMs();
        const std::uint32_t left = backwardPace_.waitFrom(now);
        if (left > 0) wait(LoopWait::FramePacing, now, left, WatchSeeks::Yes, PlayState::Playing);
    }

    // Fills the history with the pictures from the key frame before the
    // one stamped `stamp` up to it.
    void decodeGroupBefore(std::int64_t stamp) {
        history_.clear();
        if (stamp <= 0 || stamp - 1 > UINT32_MAX ||
            source_.seekToKeyFrameAtOrBefore(static_cast<std::uint32_t>(stamp - 1)) != Outcome::Done)
            return;
        ahead_.drop();
        H264DecReset(decoder_);
        spacings_.clear();
        keyFrameChoice_.restart();
        DecodedPicture picture{};
        // Each picture is kept, up to the one at `stamp`; false from there on.
        const auto keepBefore = [&] {
            history_.keep({picture.timestamp, planesOf(picture),
                           display::coloursFromSignal(picture.matrix_coefficients, picture.full_range != 0)});
            return picture.timestamp < stamp;
        };
        while (context_.videoRuns()) {
            const FrameRead read = source_.readVideoFrame(frameBuffer_);
            if (read.outcome == Outcome::End) {
                while (drainPicture(decoder_, picture) == Outcome::Done && keepBefore()) {
                }
                return;
            }
            if (read.outcome != Outcome::Done) continue;
            if (decodeUnit(decoder_, std::span(frameBuffer_).first(read.bytes), read.timeStamp, picture) !=
                Outcome::Done)
                continue;
            if (!keepBefore()) return;
        }
    }

    void showHeld(const HeldPicture& held) {
        shown_ = held.planes;
        shownStamp_ = held.timeStamp;
        const double ownTime = runTimeOf(held.timeStamp, origin_);
        const std::uint32_t now = context_.clock().tickMs();
        publishPosition(ownTime, now);
        timeLine_ = {ownTime, now};
        context_.frameImage().keep(shown_, held.colours);
        context_.presenter().setColours(held.colours);
        context_.presenter().presentPicture(shown_);
        qCDebug(logging::video, "a step back to the picture at %.0f ms", ownTime);
    }

    // A single step ends in Paused; true when the loop is to pause now.
    bool pausedAfterFrame() { return context_.runState().endStep(); }

    // Shows the same picture every 40 ms until the state leaves Paused or
    // the run ends. The time line stands still meanwhile.
    void pause() {
        deadlines_.restart();
        advanceTimeLine(context_.clock().tickMs());
        do {
            if (hasPicture_) context_.presenter().presentPicture(shown_);
            wait(LoopWait::Pause, context_.clock().tickMs(), kPauseIntervalMs, WatchSeeks::No, PlayState::Paused);
        } while (context_.state() == PlayState::Paused && context_.videoRuns() && !context_.stepBackAsked());
        timeLine_.tick = context_.clock().tickMs();
    }

    // Paused while the next picture is not yet due: the decoder's planes
    // hold that picture, which must not be shown before its time, so the
    // screen keeps what it has. The time line stands still meanwhile.
    void holdWhilePaused() {
        deadlines_.restart();
        advanceTimeLine(context_.clock().tickMs());
        do {
            wait(LoopWait::Pause, context_.clock().tickMs(), kPauseIntervalMs, WatchSeeks::Yes, PlayState::Paused);
        } while (context_.state() == PlayState::Paused && context_.videoRuns() && !context_.videoSeek().pending());
        timeLine_.tick = context_.clock().tickMs();
    }

    // Moves the time line on by the time passed since it was last moved, at
    // the current rate.
    void advanceTimeLine(std::uint32_t now) {
        // Signed, so that a tick read just before the line was last set
        // does not count as a wrap-around of the counter.
        const auto passed = static_cast<std::int32_t>(now - timeLine_.tick);
        if (passed <= 0) return;
        timeLine_.ms += static_cast<double>(passed) / context_.delayFactor();
        timeLine_.tick = now;
    }

    // The reader has no frame (after the last one, or after a damaged one):
    // the last picture stays up while the time line moves on to the end of
    // the recording, at most kMaxTailMs beyond the picture, in short waits
    // that a stop, seek or pause cuts short. Once the end is reached,
    // the position stands at the duration and the loop test ends the run.
    void waitOnTail() {
        const PlaybackFacts facts = context_.facts();
        if (facts.state == PlayState::Paused || facts.state == PlayState::Step) {
            // A step finds no further frame: the run stays paused on the last picture.
            context_.runState().endStep();
            pause();
            return;
        }
        const std::int32_t duration = facts.durationMs;
        if (!tailEndMs_) tailEndMs_ = std::min<double>(duration, facts.positionMs + kMaxTailMs);
        const std::uint32_t now = context_.clock().tickMs();
        advanceTimeLine(now);
        if (timeLine_.ms >= *tailEndMs_) {
            // The time line ends here, and the position jumps to the
            // duration, which the sound never takes for a picture to follow.
            context_.pictureTimeLine().close();
            context_.setPosition(duration);
            return;
        }
        publishPosition(timeLine_.ms, now);
        const double leftMs = std::ceil((*tailEndMs_ - timeLine_.ms) * context_.delayFactor());
        const std::uint32_t step = static_cast<std::uint32_t>(std::min<double>(leftMs, kEmptyReadWaitMs));
        wait(LoopWait::EmptyRead, now, step, WatchSeeks::Yes);
    }

    // The wait ends early when the run flag drops, a seek is posted (when
    // it watches seeks) or the state leaves `seenState`.
    enum class WatchSeeks { No, Yes };
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, WatchSeeks seeks) {
        wait(kind, fromTick, ms, seeks, context_.state());
    }
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, WatchSeeks seeks, PlayState seenState) {
        const WaitCutShort cutShort = context_.videoWaitCutShort(seeks == WatchSeeks::Yes, seenState);
        context_.clock().wait(kind, fromTick, ms, context_.waker(), cutShort);
    }

    PlaybackContext& context_;
    FrameSource& source_;
    H264DecHandle decoder_;
    DecodeAhead ahead_;
    // The first segment's start: run time 0.
    std::uint32_t origin_;
    std::vector<std::uint8_t> frameBuffer_;  // made long enough by the source
    DecodedPicture picture_{};
    // The picture on show, held by reference.
    display::PicturePlanes shown_;
    std::int64_t shownStamp_ = 0;
    // The pictures shown up to the one on show, for stepping back.
    PictureHistory history_;
    bool hasPicture_ = false;
    std::uint32_t lastShownTick_ = 0;
    double lastDelayMs_ = 0;
    std::int64_t lastKeyFrameStamp_ = -1;  // of the last key frame read
    bool wentBackwards_ = false;           // since the last seek
    BackwardPace backwardPace_;
    std::uint32_t lastDecodeMs_ = 0;  // of the last frame that gave a picture
    KeyFrameChoice keyFrameChoice_;
    // The presenter holds a surface of the current picture size.
    bool presenting_ = true;
    // Where the run's time line stood at a tick: the run time of the picture
    // shown (from the start of its decode), moving on with the clock while
    // no further picture comes.
    struct TimeLinePoint {
        double ms = 0;
        std::uint32_t tick = 0;
    } timeLine_;
    // The time line is published, from the first frame's decode on.
    bool timeLineBegun_ = false;
    // Frames were read that gave no picture since the time line was last
    // set by a picture (or since the start or a seek): the next picture
    // waits for its own time.
    bool framesWithoutPicture_ = true;
    // The stored spacing of frames whose picture has not been shown yet.
    struct FrameSpacing {
        std::int64_t timeStamp;
        std::uint32_t delta;
    };
    std::deque<FrameSpacing> spacings_;
    std::uint32_t latestDelta_ = 0;
    PictureDeadlines deadlines_;
    // Where the wait after the last frame ends; none while frames come.
    std::optional<double> tailEndMs_;
    // The stamp a seek asked for, while the pictures before it are passed
    // over; and whether one was (its planes are still in picture_).
    std::optional<std::int64_t> seekTarget_;
    bool passedOver_ = false;
    int picturesPassedOver_ = 0;
    // The reader has said that the frames end (logged once).
    bool framesEnded_ = false;
};

RecordingFacts recordingFactsOf(const SourceFacts& source) {
    return {static_cast<std::int32_t>(source.durationMs), source.width, source.height, source.hasSound};
}

// Frames longer than the reader's bound are passed over; the user is told
// so once, at the start of the run.
void tellOfFramesOverBound(PlaybackWindow& window, FrameSource& source) {
    const std::uint32_t overBound = source.framesOverBound();
    if (overBound == 0) return;
    qCDebug(logging::video, "%u frames longer than the reader's bound are passed over", overBound);
    window.showMessage(oversizedFramesText(overBound), std::string(kOversizedFramesCaption), MessageIcon::Information);
}

void endRun(PlaybackContext& context) {
    context.endRecording();
    context.window().repaint();
}

void playRecording(PlaybackContext& context, const RunRecordings& recordings) {
    PlaybackWindow& window = context.window();
    std::unique_ptr<FrameSource> source = openFrameSource(recordings);
    if (source == nullptr) {
        window.showMessage(openFailureText(recordings.firstPath()), std::string(kOpenFailureCaption),
                           MessageIcon::Information);
        return;
    }
    if (!source->facts().hasVideo) {
        source.reset();  // closed before the box, which waits for the user
        window.showMessage(std::string(kNoVideoText), std::string(kNoVideoCaption), MessageIcon::Information);
        return;
    }
    const RecordingFacts facts = recordingFactsOf(source->facts());
    context.beginRecording(facts);
    const auto width = static_cast<std::uint32_t>(facts.videoWidth);
    const auto height = static_cast<std::uint32_t>(facts.videoHeight);
    window.fitToPicture(facts.videoWidth, facts.videoHeight);

    FramePresenter& presenter = context.presenter();
    if (!presenter.create(SurfaceFormat::Yv12, window.pictureArea(), width, height)) return;
    const DecoderAttributes attributes =
        H264DecAttributesWithPlanesAsDecoded(H264DecAttributesFollowingSize(width, height));
    h264dec::OwnedDecoder decoder(H264DecCreate(&attributes));
    if (decoder == nullptr) {
        source.reset();
        presenter.release();
        return;
    }
    tellOfFramesOverBound(window, *source);
    context.runState().beginRun();
    context.frameImage().clear();

    VideoRun(context, *source, decoder.get()).playFrames();

    source.reset();
    presenter.release();
    decoder.reset();
    endRun(context);
}

}  // namespace

void videoLoop(PlaybackContext& context, const RunRecordings& recordings) {
    display::tracePictureEvent("run");
    playRecording(context, recordings);
    // A run that ended before its time line began leaves no picture for the sound to wait for.
    context.endTimeLineWait();
}

}  // namespace halvera::playback
