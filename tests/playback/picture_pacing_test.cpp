// The pictures' pace in virtual time: each picture is due on the run's
// clock a frame's delay after the one before it was due, so late wake-ups
// and slow decodes never add up. A table of rates, costs of a clock read
// (standing for decoding) and late wake-ups, asserting when every picture
// is presented and that every picture is presented, in order; a wake-up
// later than a frame starts the deadlines afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

// The test clock, with some frame waits ending late, as on a busy machine:
// `lateMs` maps the number of a frame wait (from 0) to how late it ends.
class LateWakeClock final : public LoopClock {
public:
    LateWakeClock(TestClock& inner, std::map<std::size_t, std::uint32_t> lateMs)
        : inner_(inner), lateMs_(std::move(lateMs)) {}
    std::uint32_t tickMs() override { return inner_.tickMs(); }
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
              const WaitCutShort& cutShort) override {
        std::uint32_t late = 0;
        if (kind == LoopWait::FramePacing) {
            const auto found = lateMs_.find(frameWaits_++);
            if (found != lateMs_.end()) late = found->second;
        }
        inner_.wait(kind, fromTick, ms + late, waker, cutShort);
    }

private:
    TestClock& inner_;
    const std::map<std::size_t, std::uint32_t> lateMs_;
    std::size_t frameWaits_ = 0;  // the video loop's thread only
};

struct PaceCase {
    std::string name;
    double rate;
    std::uint32_t readCostMs;
    std::map<std::size_t, std::uint32_t> lateMs;  // by frame wait
};

void PrintTo(const PaceCase& pace, std::ostream* out) { *out << pace.name; }

class PicturePacingTest : public ::testing::TestWithParam<PaceCase> {
protected:
    PicturePacingTest() : clock(testClock, GetParam().lateMs) {
        presenter.watchPosition(&context);
        presenter.watchTime([this] { return testClock.peekMs(); });
    }
    ~PicturePacingTest() override { context.closeRecording(); }

    RecordingWindow window;
    RecordingPresenter presenter;
    TestClock testClock;
    LateWakeClock clock;
    PlaybackContext context{window, presenter, &clock};
};

TEST_P(PicturePacingTest, EveryPictureComesOnItsDeadlineAndLatenessNeverAddsUp) {
    const PaceCase& pace = GetParam();
    testClock.setTickCost(pace.readCostMs);
    testClock.hold();  // the first picture's wait, at rate 1
    context.setRecordingPath(patternRecording());
    context.play();
    ASSERT_TRUE(testClock.waitUntilHeld());
    context.setRate(pace.rate);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Stopped; }));

    const std::vector<Presented> presents = presenter.presents();
    ASSERT_EQ(presents.size(), static_cast<std::size_t>(kPatternFrames));
    const auto late = [&](std::size_t wait) {
        const auto found = pace.lateMs.find(wait);
        return found != pace.lateMs.end() ? found->second : 0u;
    };
    for (std::size_t k = 0; k < presents.size(); ++k)
        EXPECT_EQ(presents[k].positionMs, static_cast<std::int32_t>(k) * kFrameSpacingMs) << "picture " << k;
    // The second picture, the first at the new rate, starts the deadlines
    // afresh; from it on, picture k is presented on a grid of the rate's
    // frame delay, late only by its own wake-up: the one of the wait just
    // before it.
    const auto periodMs = static_cast<std::uint32_t>(kFrameSpacingMs / pace.rate);
    const std::uint32_t gridStart = presents[2].tick - late(1) - periodMs;
    for (std::size_t k = 2; k < presents.size(); ++k)
        EXPECT_EQ(presents[k].tick, gridStart + periodMs * static_cast<std::uint32_t>(k - 1) + late(k - 1))
            << "picture " << k;
}

// A wake-up later than a frame is not made up: the deadlines start afresh
// there, and every picture is still shown.
class RestartPacingTest : public PicturePacingTest {};

TEST_P(RestartPacingTest, AWakeUpMoreThanAFrameLateStartsTheDeadlinesAfresh) {
    context.setRecordingPath(patternRecording());
    context.play();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Stopped; }));
    const std::vector<Presented> presents = presenter.presents();
    ASSERT_EQ(presents.size(), static_cast<std::size_t>(kPatternFrames));
    const std::uint32_t start = presents.front().tick;
    for (std::size_t k = 0; k < presents.size(); ++k) {
        const std::uint32_t shift = k > 10 ? 60 : 0;  // the wait after picture 10 ends 60 ms late
        EXPECT_EQ(presents[k].tick, start + kFrameSpacingMs * static_cast<std::uint32_t>(k) + shift) << "picture " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Restarts, RestartPacingTest, ::testing::Values(PaceCase{"SixtyMillisecondsLate", 1.0, 0, {{10, 60}}}),
                         [](const ::testing::TestParamInfo<PaceCase>& param) { return param.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Paces, PicturePacingTest,
    ::testing::Values(PaceCase{"OnTime", 1.0, 0, {}},
                      // Each frame used to take 40 ms plus the reads' cost: 43 ms.
                      PaceCase{"ReadsCostingThreeMilliseconds", 1.0, 3, {}},
                      PaceCase{"OneLateWakeUp", 1.0, 0, {{10, 25}}},
                      PaceCase{"LateWakeUpsAtTwiceTheRate", 2.0, 0, {{5, 15}, {30, 10}, {31, 19}}},
                      PaceCase{"HalfTheRateWithCostlyReadsAndALateWakeUp", 0.5, 3, {{20, 70}}}),
    [](const ::testing::TestParamInfo<PaceCase>& param) { return param.param.name; });

}  // namespace
}  // namespace halvera::playback::test
