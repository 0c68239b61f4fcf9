// Playing a set above the engine, against runs that a test plays by hand:
// the chain a run plays (a gap closed), seeks within it, the hand-over
// where a chain is cut, Prev and Next, the slider over the set, and
// switching cameras at the same clock time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/set_player.h"

namespace halvera::ui {
namespace {

using recording_set::CameraRecordings;
using recording_set::SetContents;
using recording_set::SetRecording;
using recording_set::SetSession;

constexpr std::uint32_t kTen = 1'797'379'200 + 10 * 3600;  // 2026-12-16 10:00:00

SetRecording recording(const std::string& name, std::uint32_t creation, std::uint32_t durationMs,
                       std::uint32_t firstStamp = 0) {
    SetRecording made;
    made.path = name;
    made.outline.creationTime = creation;
    made.outline.duration = durationMs;
    made.outline.videoFrames = 10;
    made.outline.firstVideoStamp = firstStamp;
    made.outline.lastVideoStamp = durationMs - 40;
    return made;
}

// ch01_: 10:00 and 10:10 for five minutes each; ch02_: 10:00 for twenty.
std::unique_ptr<SetSession> twoCameras() {
    SetContents contents;
    contents.cameras.push_back(CameraRecordings{
        "ch01_", {recording("a.ifv", kTen, 300'000, 40), recording("b.ifv", kTen + 600, 300'000)}});
    contents.cameras.push_back(CameraRecordings{"ch02_", {recording("c.ifv", kTen, 1'200'000)}});
    return std::make_unique<SetSession>(std::move(contents));
}

// A chain as the runs were given it: each link's recording, first stamp
// and run time.
struct Link {
    std::string path;
    std::uint32_t fromStamp;
    std::uint32_t runFromMs;
    bool operator==(const Link&) const = default;
};
struct Started {
    std::vector<Link> chain;
    std::int64_t runMs;
    bool operator==(const Started&) const = default;
};

// Runs played by hand: the test says where a run stands and when it ends.
class HandRuns : public SetRunControl {
public:
    void startChain(std::vector<playback::ChainLink> chain, std::int64_t runMs) override {
        Started run{{}, runMs};
        for (const playback::ChainLink& link : chain) run.chain.push_back({link.path, link.fromStamp, link.runFromMs});
        started.push_back(run);
        ended = false;
        onShow = true;
        position = runMs;
    }
    void seekRun(std::int64_t runMs) override {
        seeks.push_back(runMs);
        position = runMs;
    }
    bool runEnded() const override { return ended; }
    bool runOnShow() const override { return onShow; }
    std::int64_t runPosition() const override { return position; }

    std::vector<Started> started;
    std::vector<std::int64_t> seeks;
    bool ended = false;
    bool onShow = false;
    std::int64_t position = 0;
};

// ch01_ as one chain: a from its first picture (stamp 40), then b at once
// after a's end, the gap of five minutes closed.
const std::vector<Link> kBothOfCh01{{"a.ifv", 40, 0}, {"b.ifv", 0, 299'960}};
constexpr std::int64_t kBStartsAtRunMs = 299'960;
constexpr std::int64_t kBStartsAtSetMs = 599'960;

TEST(SetPlayer, PlaysTheCameraAsOneChainAcrossTheGap) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    EXPECT_EQ(runs.started, (std::vector<Started>{{kBothOfCh01, 0}}));
    runs.position = 100'000;
    EXPECT_EQ(player.setPosition(), 100'000);
    player.tick();
    EXPECT_EQ(player.session()->playhead().current(), 0u);

    // The run goes on into b: the set time jumps the gap, no new run.
    runs.position = kBStartsAtRunMs + 1000;
    player.tick();
    EXPECT_EQ(player.setPosition(), kBStartsAtSetMs + 1000);
    EXPECT_EQ(player.session()->playhead().current(), 1u);
    EXPECT_EQ(runs.started.size(), 1u);

    runs.ended = true;
    runs.onShow = false;
    player.tick();
    EXPECT_EQ(runs.started.size(), 1u) << "nothing after the last";
    EXPECT_FALSE(player.setPosition().has_value());
    EXPECT_FALSE(player.session()->playhead().current().has_value());
}

TEST(SetPlayer, HandsOverToTheNextChainWhereOneIsCut) {
    HandRuns runs;
    SetPlayer player(runs);
    SetContents contents = twoCameras()->contents();
    ASSERT_TRUE(player.open(std::make_unique<SetSession>(std::move(contents), 0, 300'000)));
    EXPECT_EQ(runs.started, (std::vector<Started>{{{{"a.ifv", 40, 0}}, 0}}));
    runs.ended = true;
    runs.onShow = false;
    player.tick();
    EXPECT_EQ(runs.started.back(), (Started{{{"b.ifv", 0, 0}}, 0}));
    EXPECT_EQ(player.setPosition(), kBStartsAtSetMs);
}

// A run that could not play its chain's first recording (deleted since
// the set was opened, say) ends without ever being on show: the set goes
// on with the recording after it, not after the whole chain.
TEST(SetPlayer, GoesOnAfterAFirstRecordingThatCouldNotPlay) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    runs.onShow = false;
    runs.ended = true;
    player.tick();
    ASSERT_EQ(runs.started.size(), 2u);
    EXPECT_EQ(runs.started.back(), (Started{{{"b.ifv", 0, 0}}, 0}));
}

TEST(SetPlayer, GoesToATimeBySeekingInTheChain) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    ASSERT_TRUE(player.goTo(200'000));
    ASSERT_TRUE(player.goTo(400'000));  // in the gap: b's start
    ASSERT_TRUE(player.goTo(700'000));
    EXPECT_EQ(runs.seeks, (std::vector<std::int64_t>{200'000, kBStartsAtRunMs, kBStartsAtRunMs + 100'040}));
    EXPECT_EQ(runs.started.size(), 1u);
    EXPECT_FALSE(player.goTo(10'000'000));

    // With no run on show, a time starts the chain again there.
    runs.onShow = false;
    ASSERT_TRUE(player.goTo(50'000));
    EXPECT_EQ(runs.started.back(), (Started{kBothOfCh01, 50'000}));
}

TEST(SetPlayer, PrevAndNextGoToRecordingsStarts) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    runs.position = 100'000;
    ASSERT_TRUE(player.next());
    EXPECT_EQ(runs.seeks.back(), kBStartsAtRunMs);
    EXPECT_EQ(player.setPosition(), kBStartsAtSetMs);
    EXPECT_FALSE(player.next()) << "no recording after the last";
    runs.position = kBStartsAtRunMs + 500;  // just begun: Prev goes to the one before
    ASSERT_TRUE(player.previous());
    EXPECT_EQ(runs.seeks.back(), 0);
}

TEST(SetPlayer, TheSliderSpansTheSet) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    // The set runs from a's first picture, 10:00:00.040 (stamp 40), to
    // b's end at 10:15:00: 899'960 ms.
    runs.position = 150'000;
    EXPECT_EQ(player.thumbFor(900), 150);
    player.seekToThumb(700, 900);  // set time 699'968, in b from 599'960
    EXPECT_EQ(runs.seeks.back(), kBStartsAtRunMs + 100'008);
}

TEST(SetPlayer, SwitchesCameraAtTheSameClockTime) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    runs.position = 120'000;  // 10:02:00.040 on ch01_
    ASSERT_TRUE(player.chooseCamera(1));
    // ch02_'s recording began at 10:00:00.000 at stamp 0.
    EXPECT_EQ(runs.started.back(), (Started{{{"c.ifv", 0, 0}}, 120'040}));
    EXPECT_EQ(player.session()->camera(), 1u);
}

TEST(SetPlayer, TellsItsFollowerWhereThePictureStands) {
    HandRuns runs;
    SetPlayer player(runs);
    std::vector<std::optional<std::int64_t>> told;
    player.setFollower([&](std::optional<std::int64_t> at) { told.push_back(at); });
    ASSERT_TRUE(player.open(twoCameras()));
    runs.position = 1000;
    player.tick();
    player.close();
    EXPECT_EQ(told, (std::vector<std::optional<std::int64_t>>{1000, std::nullopt}));
}

TEST(SetPlayer, AnEmptySetDoesNotOpen) {
    HandRuns runs;
    SetPlayer player(runs);
    EXPECT_FALSE(player.open(std::make_unique<SetSession>(SetContents{})));
    EXPECT_FALSE(player.isOpen());
    EXPECT_TRUE(runs.started.empty());
}

}  // namespace
}  // namespace halvera::ui
