// A set played across its recordings by the real engine in virtual time:
// one run plays both recordings as a chain, the gap between them jumped,
// not waited out, with no new run at the boundary (the surface is made
// once, the positions only rise). The second recording's time line starts
// late (its first segment at 5 s), so its stamps must be moved onto the
// run's time line and come back as set times.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>
#include <iterator>

#include "playback/playback_context.h"
#include "tests/playback/recording_presenter.h"
#include "tests/playback/recording_window.h"
#include "tests/playback/test_clock.h"
#include "tests/support/scratch_dir.h"
#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_plan.h"
#include "ui/context_set_runs.h"
#include "ui/set_player.h"

namespace halvera::ui {
namespace {

using playback::PlayState;
using playback::test::RecordingPresenter;
using playback::test::RecordingWindow;
using playback::test::TestClock;

constexpr std::uint32_t kTen = 1'797'379'200 + 10 * 3600;  // 2026-12-16 10:00:00
constexpr std::uint32_t kGapSeconds = 60;

// One second of the ui fixtures' test pattern, created at `creation`, its
// time line from `startMs`.
void writeSecond(const std::filesystem::path& path, std::uint32_t creation, std::uint32_t startMs) {
    std::ifstream in(HALVERA_UI_FIXTURES "/pattern.264", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<recmaker::AccessUnit> units = recmaker::splitAccessUnits(bytes);
    units.resize(25);
    recmaker::RecordingPlan plan;
    plan.creationTime = creation;
    plan.startMs = startMs;
    recmaker::writeRecording(path, recmaker::planRecording(plan, units, {}));
}

// Two such seconds a gap apart, the second's time line from 5 s, and a set
// player over the real engine on the test's own clock.
class SetInVirtualTime : public ::testing::Test {
protected:
    SetInVirtualTime() {
        writeSecond(dir.file("cam_20261216100000.ifv"), kTen, 0);
        writeSecond(dir.file("cam_20261216100100.ifv"), kTen + kGapSeconds, 5000);
    }

    bool openSet() {
        return player.open(std::make_unique<recording_set::SetSession>(recording_set::gatherSet({dir.path()})));
    }

    test::ScratchDir dir;
    RecordingWindow window;
    RecordingPresenter presenter;
    TestClock clock;
    playback::PlaybackContext context{window, presenter, &clock};
    ContextSetRuns runs{context};
    SetPlayer player{runs};
};

TEST_F(SetInVirtualTime, OneRunPlaysBothRecordingsAcrossTheGap) {
    presenter.watchPosition(&context);
    std::vector<std::int64_t> setTimes;
    player.setFollower([&](std::optional<std::int64_t> at) {
        if (at && (setTimes.empty() || setTimes.back() != *at)) setTimes.push_back(*at);
    });

    ASSERT_TRUE(openSet());
    const recording_set::SetTimeline& timeline = player.session()->timeline();
    ASSERT_EQ(timeline.spans().size(), 2u);
    EXPECT_EQ(timeline.spans()[1].fromMs, kGapSeconds * 1000);
    ASSERT_NE(player.session()->playhead().chain(), nullptr);
    EXPECT_EQ(player.session()->playhead().chain()->parts().size(), 2u);

    // The run ends by itself after the second recording.
    const bool ended = QTest::qWaitFor(
        [&] {
            player.tick();
            return !player.session()->playhead().current() && context.state() == PlayState::Stopped;
        },
        20'000);
    ASSERT_TRUE(ended);
    context.closeRecording();

    // The loops waited out two seconds of pictures, never the gap.
    EXPECT_LT(clock.peekMs(), kGapSeconds * 1000);
    for (std::uint32_t wait : clock.waitsOf(playback::LoopWait::FramePacing)) EXPECT_LT(wait, 1000u);
    // One run: one surface, and positions that only rise, through both
    // recordings' 25 pictures each.
    EXPECT_EQ(presenter.creates(), 1);
    const std::vector<playback::test::Presented> presents = presenter.presents();
    ASSERT_EQ(presents.size(), 50u);
    for (std::size_t i = 1; i < presents.size(); ++i)
        EXPECT_EQ(presents[i].positionMs, presents[i - 1].positionMs + 40) << "picture " << i;
    // On the set, the pictures' times jump the gap between the two.
    const recording_set::SetRunChain chain(timeline, 0);
    EXPECT_EQ(chain.setTimeOfRun(presents[24].positionMs), 960);
    EXPECT_EQ(chain.setTimeOfRun(presents[25].positionMs), kGapSeconds * 1000);
    EXPECT_EQ(chain.setTimeOfRun(presents[49].positionMs), kGapSeconds * 1000 + 960);
    // What the window was told ran forward only.
    ASSERT_FALSE(setTimes.empty());
    EXPECT_TRUE(std::is_sorted(setTimes.begin(), setTimes.end()));
    EXPECT_TRUE(window.messages().empty());
}

// Frame by frame into the second recording, whose time line starts at 5 s:
// the set time of the picture on show is its place in the second recording.
TEST_F(SetInVirtualTime, APositionInTheSecondRecordingIsItsSetTime) {
    clock.hold();
    ASSERT_TRUE(openSet());
    const auto inSecondRecording = [&] {
        player.tick();
        if (player.session()->playhead().current() == 1u && clock.holding() && context.facts().positionMs >= 1400)
            return true;
        if (clock.holding()) clock.passOneFrame(std::chrono::milliseconds(100));
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(inSecondRecording, 20'000));
    const std::int32_t position = context.facts().positionMs;
    // The first recording's second is the run's first; the second follows at once.
    EXPECT_EQ(player.setPosition(), kGapSeconds * 1000 + (position - 1000));
    clock.release();
    context.closeRecording();
}

}  // namespace
}  // namespace halvera::ui
