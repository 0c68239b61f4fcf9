// A recording whose duration lies after its last frame: the run keeps the
// last picture up while the time line moves on to the duration, and then
// ends by itself, as at the end of any recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "playback/playback_context.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::playback::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kLastFrameMs = (kPatternFrames - 1) * kFrameSpacingMs;  // 3960
constexpr std::int32_t kMaxTailMs = 10'000;

// The pattern's frames in a recording whose duration lies `tailMs` after
// its last frame.
std::string recordingWithTail(std::uint32_t tailMs) {
    return madeOnce("tail-" + std::to_string(tailMs) + ".ifv", [tailMs] {
        recmaker::RecordingPlan plan;
        plan.framesPerSegment = 50;
        recmaker::Recording recording = recmaker::planRecording(plan, patternUnits(), {});
        recording.segments.back().endTime = static_cast<std::uint32_t>(kLastFrameMs) + tailMs;
        return recording;
    });
}

struct ClockWait {
    LoopWait kind;
    std::uint32_t elapsedMs;   // virtual time that passed in the wait: 0 when cut short while held
    std::int32_t positionMs;  // the run's position when the wait began
};

// A loop clock in virtual time: time moves only by the waits the loop
// asks for. Waits of one kind can be held: the loop then stands in such a
// wait until the test lets it go, or until the wait is cut short (stop,
// seek, state change), in which case no time passes in it.
class HoldingClock final : public LoopClock {
public:
    explicit HoldingClock(const PlaybackContext& context) : context_(context) {}

    std::uint32_t tickMs() override { return now_.load(); }

    void wait(LoopWait kind, std::uint32_t, std::uint32_t ms, LoopWaker& waker, const WaitCutShort& cutShort) override {
        const std::int32_t position = context_.facts().positionMs;
        bool cut = false;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            if (held_ && *held_ == kind) {
                ++holdingCount_;
                changed_.notify_all();
                while (held_ && *held_ == kind && !cutShort()) changed_.wait_for(hold, 1ms);
                cut = cutShort();
            }
            waits_.push_back({kind, cut ? 0 : ms, position});
        }
        if (!cut) now_ += ms;
        // Pauses take a little real time, so that a paused loop does not spin.
        if (kind == LoopWait::Pause) waker.waitFor(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 2)), cutShort);
    }

    void hold(LoopWait kind) {
        const std::lock_guard<std::mutex> hold(mutex_);
        held_ = kind;
        holdingCount_ = 0;
    }
    void release() {
        const std::lock_guard<std::mutex> hold(mutex_);
        held_.reset();
        changed_.notify_all();
    }
    // Waits until the loop stands in a held wait.
    bool waitUntilHolding() {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, 30s, [&] { return holdingCount_ > 0; });
    }

    std::vector<ClockWait> waits() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return waits_;
    }

private:
    const PlaybackContext& context_;
    std::atomic<std::uint32_t> now_{5'000};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<LoopWait> held_;
    int holdingCount_ = 0;
    std::vector<ClockWait> waits_;
};

class TailEndTest : public ::testing::Test {
protected:
    TailEndTest() { presenter.watchPosition(&context); }
    ~TailEndTest() override { context.closeRecording(); }

    bool runEnded() const { return context.state() == PlayState::Stopped; }

    // The waits from the last frame of the last pass through the recording
    // on: that frame's own wait and the waits of the tail after it.
    std::vector<ClockWait> waitsFromLastFrame() const {
        const std::vector<ClockWait> all = clock.waits();
        std::size_t from = all.size();
        while (from > 0 && !(all[from - 1].kind == LoopWait::FramePacing && all[from - 1].positionMs == kLastFrameMs))
            --from;
        return {all.begin() + static_cast<std::ptrdiff_t>(from == 0 ? 0 : from - 1), all.end()};
    }
    // Pictures shown, a picture presented again counted once (its position
    // may have moved on in the tail).
    std::size_t picturesShown() const {
        const std::vector<Presented> presents = presenter.presents();
        std::size_t pictures = 0;
        for (std::size_t i = 0; i < presents.size(); ++i)
            if (i == 0 || presents[i].checksum != presents[i - 1].checksum) ++pictures;
        return pictures;
    }
    static std::uint32_t elapsedIn(const std::vector<ClockWait>& waits) {
        return std::accumulate(waits.begin(), waits.end(), 0u,
                               [](std::uint32_t sum, const ClockWait& wait) { return sum + wait.elapsedMs; });
    }

    RecordingWindow window;
    RecordingPresenter presenter;
    // The clock is made after the context, whose position it watches; the
    // context only keeps its address until a run starts.
    PlaybackContext context{window, presenter, &clock};
    HoldingClock clock{context};
};

struct TailCase {
    const char* name;
    std::uint32_t tailMs;
    double rate;
    std::uint32_t endsAfterMs;  // virtual time from the last frame's decode to the end of the run
};

void PrintTo(const TailCase& row, std::ostream* out) { *out << row.name; }

class TailLengthTest : public TailEndTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailLengthTest, EndsByItselfWhenTheTimeLineReachesTheEnd) {
    const TailCase& row = GetParam();
    clock.hold(LoopWait::FramePacing);  // the rate is set while the first frame is up
    context.setRecordingPath(recordingWithTail(row.tailMs));
    context.play();
    ASSERT_TRUE(clock.waitUntilHolding());
    if (row.rate != 1.0) context.setRate(row.rate);
    clock.release();
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));

    EXPECT_EQ(presenter.shownPositions().size(), static_cast<std::size_t>(kPatternFrames));
    const std::vector<ClockWait> tail = waitsFromLastFrame();
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(elapsedIn(tail), row.endsAfterMs);
    // The position moves on through the tail, frame wait by frame wait.
    std::int32_t previous = kLastFrameMs;
    for (const ClockWait& wait : tail) {
        EXPECT_GE(wait.positionMs, previous);
        previous = wait.positionMs;
    }
    EXPECT_GT(previous, kLastFrameMs + static_cast<std::int32_t>(row.endsAfterMs * row.rate) - 100);
    // Ended as at the end of any recording.
    EXPECT_EQ(context.facts().durationMs, 0);
    EXPECT_EQ(context.facts().positionMs, 0);
    EXPECT_EQ(presenter.releases(), 1);
    EXPECT_TRUE(context.hasVideoThread());  // held until stop
}

INSTANTIATE_TEST_SUITE_P(
    Tails, TailLengthTest,
    ::testing::Values(TailCase{"ThreeSeconds", 3'000, 1.0, 3'000}, TailCase{"ThreeSecondsAtRate2", 3'000, 2.0, 1'500},
                      TailCase{"ThreeSecondsAtRateOneQuarter", 3'000, 0.25, 12'000},
                      TailCase{"OneHourEndsAfterTheCap", 3'600'000, 1.0, kMaxTailMs},
                      TailCase{"OneHourAtRate8EndsAfterTheCap", 3'600'000, 8.0, kMaxTailMs / 8}),
    [](const ::testing::TestParamInfo<TailCase>& row) { return std::string(row.param.name); });

TEST_F(TailEndTest, LastFrameReachingTheDurationEndsWithoutATail) {
    context.setRecordingPath(recordingWithTail(40));  // the last frame's own 40 ms reach the duration
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));
    const std::vector<ClockWait> tail = waitsFromLastFrame();
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail.front().kind, LoopWait::FramePacing);
    EXPECT_EQ(tail.front().elapsedMs, 40u);
}

TEST_F(TailEndTest, SeekBackDuringTheTailPlaysAgain) {
    clock.hold(LoopWait::EmptyRead);
    context.setRecordingPath(recordingWithTail(3'000));
    context.play();
    ASSERT_TRUE(clock.waitUntilHolding());
    EXPECT_EQ(context.state(), PlayState::Playing);
    EXPECT_GE(context.facts().positionMs, kLastFrameMs);

    context.requestSeek(0);
    ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() > kPatternFrames + 10; }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    EXPECT_EQ(shown[kPatternFrames], 0);
    EXPECT_EQ(shown[kPatternFrames + 1], kFrameSpacingMs);
    EXPECT_FALSE(runEnded());

    clock.release();  // the second tail runs free and ends the run
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));
    EXPECT_EQ(presenter.shownPositions().size(), 2u * kPatternFrames);
    EXPECT_EQ(elapsedIn(waitsFromLastFrame()), 3'000u);
}

TEST_F(TailEndTest, PauseDuringTheTailHoldsTheTimeLine) {
    clock.hold(LoopWait::EmptyRead);
    context.setRecordingPath(recordingWithTail(3'000));
    context.play();
    ASSERT_TRUE(clock.waitUntilHolding());
    context.togglePause();
    const std::size_t presents = presenter.presentCount();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= presents + 5; }));  // the last picture again
    EXPECT_EQ(context.state(), PlayState::Paused);

    clock.release();
    context.togglePause();
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));
    std::vector<ClockWait> tail = waitsFromLastFrame();
    std::erase_if(tail, [](const ClockWait& wait) { return wait.kind == LoopWait::Pause; });
    EXPECT_EQ(elapsedIn(tail), 3'000u);  // the paused time does not count
    EXPECT_EQ(picturesShown(), static_cast<std::size_t>(kPatternFrames));
}

TEST_F(TailEndTest, StepDuringTheTailStaysPausedOnTheLastPicture) {
    clock.hold(LoopWait::EmptyRead);
    context.setRecordingPath(recordingWithTail(3'000));
    context.play();
    ASSERT_TRUE(clock.waitUntilHolding());
    context.stepFrame();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused; }));
    const std::size_t presents = presenter.presentCount();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= presents + 3; }));
    EXPECT_EQ(picturesShown(), static_cast<std::size_t>(kPatternFrames));
    EXPECT_FALSE(runEnded());
}

TEST_F(TailEndTest, StopDuringTheTailEndsTheRun) {
    clock.hold(LoopWait::EmptyRead);
    context.setRecordingPath(recordingWithTail(3'000));
    context.play();
    ASSERT_TRUE(clock.waitUntilHolding());
    context.stop();
    EXPECT_FALSE(context.hasVideoThread());
    EXPECT_EQ(context.state(), PlayState::Stopped);
    EXPECT_EQ(window.sliderPositions().back(), 0);
}

}  // namespace
}  // namespace halvera::playback::test
