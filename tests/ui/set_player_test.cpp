// Playing a set above the engine, against runs that a test plays by hand:
// which run starts where, the hand-over when a run ends (a gap jumped at
// once), Prev and Next, the slider over the set, and switching cameras at
// the same clock time.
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

struct Started {
    std::string path;
    std::uint32_t stamp;
    bool operator==(const Started&) const = default;
};

// Runs played by hand: the test says where a run stands and when it ends.
class HandRuns : public SetRunControl {
public:
    void startRun(const std::string& path, std::uint32_t stamp) override {
        started.push_back({path, stamp});
        ended = false;
        onShow = true;
        position = stamp;
    }
    void seekRun(std::uint32_t stamp) override {
        seeks.push_back(stamp);
        position = stamp;
    }
    bool runEnded() const override { return ended; }
    bool runOnShow() const override { return onShow; }
    std::int64_t runPosition() const override { return position; }

    std::vector<Started> started;
    std::vector<std::uint32_t> seeks;
    bool ended = false;
    bool onShow = false;
    std::int64_t position = 0;
};

TEST(SetPlayer, StartsAtTheFirstPictureAndHandsOverAtTheEnd) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    EXPECT_EQ(runs.started, (std::vector<Started>{{"a.ifv", 40}}));
    runs.position = 100'040;
    EXPECT_EQ(player.setPosition(), 100'000);

    runs.position = 300'000;
    runs.ended = true;
    runs.onShow = false;
    player.tick();
    // The gap of five minutes is not waited out.
    EXPECT_EQ(runs.started, (std::vector<Started>{{"a.ifv", 40}, {"b.ifv", 0}}));
    EXPECT_EQ(player.setPosition(), 599'960);

    runs.ended = true;
    runs.onShow = false;
    player.tick();
    EXPECT_EQ(runs.started.size(), 2u) << "nothing after the last";
    EXPECT_FALSE(player.setPosition().has_value());
}

TEST(SetPlayer, GoesToATimeBySeekingOrByAnotherRun) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    ASSERT_TRUE(player.goTo(200'000));
    EXPECT_EQ(runs.seeks, std::vector<std::uint32_t>{200'040}) << "same recording: a seek";
    ASSERT_TRUE(player.goTo(400'000));
    EXPECT_EQ(runs.started.back(), (Started{"b.ifv", 0})) << "in the gap: the next recording's start";
    ASSERT_TRUE(player.goTo(700'000));
    EXPECT_EQ(runs.seeks.back(), 100'040u);
    EXPECT_FALSE(player.goTo(10'000'000));
}

TEST(SetPlayer, PrevAndNextGoToRecordingsStarts) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    runs.position = 100'040;
    ASSERT_TRUE(player.next());
    EXPECT_EQ(runs.started.back(), (Started{"b.ifv", 0}));
    EXPECT_EQ(player.setPosition(), 599'960);
    EXPECT_FALSE(player.next()) << "no recording after the last";
    runs.position = 500;  // just begun: Prev goes to the one before
    ASSERT_TRUE(player.previous());
    EXPECT_EQ(runs.started.back(), (Started{"a.ifv", 40}));
}

TEST(SetPlayer, TheSliderSpansTheSet) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    // The set runs from a's first picture, 10:00:00.040 (stamp 40), to
    // b's end at 10:15:00: 899'960 ms.
    runs.position = 150'040;
    EXPECT_EQ(player.thumbFor(900), 150);
    player.seekToThumb(700, 900);  // set time 699'968, in b from 599'960
    EXPECT_EQ(runs.started.back(), (Started{"b.ifv", 100'008}));
}

TEST(SetPlayer, SwitchesCameraAtTheSameClockTime) {
    HandRuns runs;
    SetPlayer player(runs);
    ASSERT_TRUE(player.open(twoCameras()));
    runs.position = 120'040;  // 10:02:00.040 on ch01_
    ASSERT_TRUE(player.chooseCamera(1));
    // ch02_'s recording began at 10:00:00.000 at stamp 0.
    EXPECT_EQ(runs.started.back(), (Started{"c.ifv", 120'040}));
    EXPECT_EQ(player.session()->camera(), 1u);
}

TEST(SetPlayer, TellsItsFollowerWhereThePictureStands) {
    HandRuns runs;
    SetPlayer player(runs);
    std::vector<std::optional<std::int64_t>> told;
    player.setFollower([&](std::optional<std::int64_t> at) { told.push_back(at); });
    ASSERT_TRUE(player.open(twoCameras()));
    runs.position = 1040;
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
