// The pictures' pace in virtual time: each picture is due on the run's
// clock a frame's delay after the one before it was due, so late wake-ups
// and slow decodes never add up. A table of rates, costs of a clock read
// (standing for decoding) and late wake-ups, asserting when every picture
// is presented and that every picture is presented, in order; a wake-up
// later than a frame starts the deadlines afresh, or, where the window asks
// for it, passes the late pictures over.
#include <gtest/gtest.h>

#include <algorithm>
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

// The pattern recording played on a clock whose frame waits end late as
// the case's `lateMs` says, each presented picture noted with its tick.
template <typename Case>
class LateWakeRun : public ::testing::TestWithParam<Case> {
protected:
    LateWakeRun() : clock(testClock, this->GetParam().lateMs) {
        presenter.watchPosition(&context);
        presenter.watchTime([this] { return testClock.peekMs(); });
    }
    ~LateWakeRun() override { context.closeRecording(); }

    // Plays the recording to its end, at `rate` from its second picture on.
    void playToTheEndAt(double rate) {
        testClock.hold();  // the first picture's wait, at rate 1
        context.setRecordingPath(patternRecording());
        context.play();
        ASSERT_TRUE(testClock.waitUntilHeld());
        context.setRate(rate);
        testClock.release();
        ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Stopped; }));
    }

    RecordingWindow window;
    RecordingPresenter presenter;
    TestClock testClock;
    LateWakeClock clock;
    PlaybackContext context{window, presenter, &clock};
};

class PicturePacingTest : public LateWakeRun<PaceCase> {};

TEST_P(PicturePacingTest, EveryPictureComesOnItsDeadlineAndLatenessNeverAddsUp) {
    const PaceCase& pace = GetParam();
    testClock.setTickCost(pace.readCostMs);
    playToTheEndAt(pace.rate);
    if (HasFatalFailure()) return;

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

// With late pictures passed over, as the window plays: a picture decoded
// after the next one was due is not shown, and the pictures after it keep
// their deadlines. Lateness up to a frame is made up as before; a wake-up
// later than the longest lateness passed over, or at a rate above 2, shows
// every picture and starts the deadlines afresh.
struct LateCase {
    std::string name;
    double rate;
    std::map<std::size_t, std::uint32_t> lateMs;  // by frame wait
    std::vector<int> passedOver;                  // pictures not shown
    std::map<int, std::uint32_t> lateShown;       // at rate 1: pictures shown later than their deadline, by how much
};

void PrintTo(const LateCase& late, std::ostream* out) { *out << late.name; }

std::vector<int> picturesFrom(int first, int end) {
    std::vector<int> pictures;
    for (int k = first; k < end; ++k) pictures.push_back(k);
    return pictures;
}

class LatePicturePacingTest : public LateWakeRun<LateCase> {
protected:
    LatePicturePacingTest() { context.setLatePictures(LatePictures::PassedOver); }
};

TEST_P(LatePicturePacingTest, APictureAfterTheNextOnesDeadlineIsPassedOver) {
    const LateCase& late = GetParam();
    playToTheEndAt(late.rate);
    if (HasFatalFailure()) return;

    std::vector<int> shown;
    for (const Presented& present : presenter.presents()) shown.push_back(present.positionMs / kFrameSpacingMs);
    std::vector<int> expected;
    for (int k = 0; k < kPatternFrames; ++k)
        if (std::find(late.passedOver.begin(), late.passedOver.end(), k) == late.passedOver.end()) expected.push_back(k);
    ASSERT_EQ(shown, expected);
    if (late.rate != 1.0) return;
    // Every picture shown is on the grid of its deadlines, late only where the table says.
    const std::vector<Presented> presents = presenter.presents();
    const std::uint32_t start = presents.front().tick;
    for (std::size_t i = 0; i < presents.size(); ++i) {
        const int k = shown[i];
        const auto lateBy = late.lateShown.find(k);
        const std::uint32_t due = start + kFrameSpacingMs * static_cast<std::uint32_t>(k);
        EXPECT_EQ(presents[i].tick, due + (lateBy != late.lateShown.end() ? lateBy->second : 0)) << "picture " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, LatePicturePacingTest,
    ::testing::Values(LateCase{"OnTime", 1.0, {}, {}, {}},
                      LateCase{"WithinAFrame", 1.0, {{10, 25}}, {}, {{11, 25}}},
                      // 60 ms late: picture 11 is passed over, 12 comes 20 ms late.
                      LateCase{"SixtyMillisecondsLate", 1.0, {{10, 60}}, {11}, {{12, 20}}},
                      LateCase{"ThreeFramesLate", 1.0, {{10, 130}}, {11, 12, 13}, {{14, 10}}},
                      // Later than the longest lateness passed over: the rest of the
                      // group is passed over undecoded, and the next key frame's
                      // picture comes at its own time.
                      LateCase{"BeyondTheLongestLateness", 1.0, {{10, 250}}, picturesFrom(11, 50), {}},
                      LateCase{"LateAtTwiceTheRate", 2.0, {{20, 30}}, {21}, {}},
                      LateCase{"LateAtFourTimesTheRate", 4.0, {{20, 30}}, {}, {}}),
    [](const ::testing::TestParamInfo<LateCase>& param) { return param.param.name; });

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
