// A step back: the picture shown just before the one on show, checked
// against the pictures a run forwards shows at the same places, over a
// table of places: within a group (from the pictures kept), before a key
// frame and a segment's start, after a seek, with B-frames (shown order is
// not stored order), and at the recording's first picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "playback/picture_history.h"
#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

// Steps and plays backwards and checks that the pictures shown are those a run forwards shows, by
// position and, for the table of places, by checksum. Most tests reach their place the same way:
// hold a run, pause it, release the clock, wait until the loop goes round in its pause, then seek
// and step once. From there they ask for steps back or backwards play and read the presenter's
// list of presents. The history of pictures kept is also tested alone, for its limits in bytes and
// in pictures.
struct StepBackRow {
    const char* name;
    std::string (*recording)();
    // The place the first step lands on, before any steps forward.
    std::int32_t seekTo;
    // Each one moves 40 ms on and adds a picture to those kept, which later steps back can use.
    int stepsForward;
    std::vector<std::int32_t> backTo;  // where each step back lands
};

void PrintTo(const StepBackRow& row, std::ostream* out) { *out << row.name; }

// In the first row the seek to 400 and three steps reach 520; 480, 440 and 400 are then among the
// pictures kept, while 360 lies before them and has to be read again. In the last row there is
// nothing before 0, so the step back stays there.
const StepBackRow kRows[] = {
    {"within a group, then before the pictures kept", patternRecording, 400, 3, {480, 440, 400, 360}},
    {"before a key frame that starts a segment", patternRecording, 2000, 0, {1960, 1920}},
    {"after a seek into a group", patternRecording, 3000, 0, {2960}},
    {"back over a key frame played through", patternRecording, 1920, 3, {2000, 1960, 1920}},
    {"with B-frames, before a key frame", recordingWithBFrames, 2040, 0, {2000, 1960, 1920}},
    {"with B-frames, within a group", recordingWithBFrames, 1000, 2, {1040, 1000, 960}},
    {"at the recording's first picture", patternRecording, 0, 0, {0}},
};

class StepBackTest : public EngineTest, public ::testing::WithParamInterface<StepBackRow> {
protected:
    // Every picture a run forwards shows, by its place.
    std::map<std::int32_t, std::uint64_t> picturesForwards(const std::string& recording) {
        playHeld(recording);
        testClock.release();
        EXPECT_TRUE(eventually([&] { return runEnded(); }));
        std::map<std::int32_t, std::uint64_t> pictures;
        // emplace() keeps the first picture seen at a place, so a picture presented again does not
        // replace it.
        for (const Presented& present : presenter.presents()) pictures.emplace(present.positionMs, present.checksum);
        // Ends this run so that the caller can start its own with playHeld().
        context.stop();
        return pictures;
    }

    // Paused, with the picture at `positionMs` shown last.
    bool showing(std::int32_t positionMs) {
        return eventually([&] {
            // The position alone is not enough: the picture may be on show while the step is still
            // being carried out, and the next command would then meet a loop not yet paused.
            if (context.state() != PlayState::Paused || context.stepBackAsked()) return false;
            // One copy serves both checks below, as the loop's thread may add to the list between
            // two calls.
            const std::vector<Presented> presents = presenter.presents();
            return !presents.empty() && presents.back().positionMs == positionMs;
        });
    }

    // Call only after a picture has been presented: back() on an empty list is undefined.
    std::uint64_t lastChecksum() const { return presenter.presents().back().checksum; }
};

TEST_P(StepBackTest, ShowsThePictureShownBeforeAndGoesOnForwardsFromIt) {
    const StepBackRow& row = GetParam();
    presenter.watchPosition(&context);
    const std::map<std::int32_t, std::uint64_t> forwards = picturesForwards(row.recording());
    // Makes sure that the run forwards got through, so that the lookups with at() below find their
    // places.
    ASSERT_GE(forwards.size(), 100u);

    playHeld(row.recording());
    // Asked while the loop is still held, so that it goes into the pause instead of playing on
    // once the clock is released.
    context.togglePause();
    testClock.release();
    // Two waits in the pause show that the loop is going round there and is ready for a command.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 2; }));
    // The seek is posted before the step, so that the step shows the picture at the place sought
    // and not the one after the first picture.
    context.requestSeek(row.seekTo);
    context.stepFrame();
    ASSERT_TRUE(showing(row.seekTo)) << presenter.presents().back().positionMs << " " << static_cast<int>(context.state());
    std::int32_t at = row.seekTo;
    for (int i = 0; i < row.stepsForward; ++i) {
        context.stepFrame();
        at += kFrameSpacingMs;
        ASSERT_TRUE(showing(at)) << "forward to " << at;
    }
    for (const std::int32_t back : row.backTo) {
        const std::size_t presentsBefore = presenter.presentCount();
        context.stepBack();
        // Waits for two more presents, since the first may be only the paused picture again. This
        // matters most at the first picture, where the place is the same before and after the step
        // and showing() could not tell them apart.
        ASSERT_TRUE(eventually([&] { return presenter.presentCount() > presentsBefore + 1; }));
        ASSERT_TRUE(showing(back)) << "back to " << back;
        // The position could be right with the wrong picture decoded; the checksum rules that out.
        EXPECT_EQ(lastChecksum(), forwards.at(back)) << "back to " << back;
        EXPECT_EQ(context.facts().positionMs, back);
        at = back;
    }
    // Forwards again: the next picture after the one on show.
    context.togglePause();
    // Waits for two places beyond, so that the picture right after `at` is surely in the list.
    ASSERT_TRUE(eventually([&] { return presenter.presents().back().positionMs >= at + 2 * kFrameSpacingMs; }));
    std::vector<Presented> presents = presenter.presents();
    // Searches from the end, because the steps forward earlier on showed later places too. With at
    // = 360 and a list ending in 360, 400, 440, it goes back past 440 and 400 and stops with
    // `next` at the 400.
    std::size_t next = presents.size();
    while (next > 0 && presents[next - 1].positionMs > at) --next;
    // Keeps the lookups below inside the list should nothing after `at` have been found.
    ASSERT_LT(next, presents.size());
    EXPECT_EQ(presents[next].positionMs, at + kFrameSpacingMs);
    EXPECT_EQ(presents[next].checksum, forwards.at(at + kFrameSpacingMs));
}

INSTANTIATE_TEST_SUITE_P(Places, StepBackTest, ::testing::ValuesIn(kRows));

class StepBackRunTest : public EngineTest {};

TEST_F(StepBackRunTest, FromPlayingItPausesOnThePictureBefore) {
    presenter.watchPosition(&context);
    playHeld(patternRecording());
    testClock.release();
    // Lets some pictures go by first, so that there is one to step back to.
    ASSERT_TRUE(eventually([&] { return context.facts().positionMs >= 400; }));
    context.stepBack();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused && !context.stepBackAsked(); }));
    // The place depends on when the loop took up the ask, so it is read here and not given as a
    // number.
    const std::int32_t shown = context.facts().positionMs;
    // The loop has gone round in its pause by now; a run that was still playing would have moved
    // the position.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 3; }));
    EXPECT_EQ(context.facts().positionMs, shown);
    EXPECT_EQ(presenter.presents().back().positionMs, shown);
}

// Until the picture before is on show, the step back is still asked for:
// whoever waits for the ask to be served then finds that picture.
TEST_F(StepBackRunTest, TheAskStandsUntilThePictureBeforeIsPresented) {
    playHeld(patternRecording());
    context.togglePause();
    testClock.release();
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 2; }));
    context.requestSeek(400);
    context.stepFrame();
    ASSERT_TRUE(eventually([&] {
        return context.state() == PlayState::Paused && !presenter.presents().empty() &&
               presenter.presents().back().positionMs == 400;
    }));
    // Presents from here on belong to the step back; those before it include the seek's own
    // picture at 400.
    const std::size_t before = presenter.presentCount();
    context.stepBack();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused && !context.stepBackAsked(); }));
    const std::vector<Presented> presents = presenter.presents();
    // The paused picture may be presented again before the step back is served.
    const auto back = std::find_if(presents.begin() + static_cast<std::ptrdiff_t>(before), presents.end(),
                                   [](const Presented& p) { return p.positionMs != 400; });
    ASSERT_NE(back, presents.end());
    EXPECT_EQ(back->positionMs, 360);
    EXPECT_TRUE(back->stepBackAsked) << "the ask was taken away before its picture was shown";
    EXPECT_EQ(presents.back().positionMs, 360);
}

TEST(PictureHistoryBound, DropsTheOldestPicturesBeyondItsBytes) {
    // Pictures of 100 bytes a row of luma, 10 rows: 1500 bytes each.
    PictureHistory history(4000);
    for (std::int64_t stamp = 0; stamp < 5; ++stamp) {
        HeldPicture picture;
        picture.timeStamp = stamp * 40;
        picture.planes.lumaPitch = 100;
        picture.planes.chromaPitch = 50;
        picture.planes.height = 10;
        history.keep(picture);
    }
    // Two pictures take 3000 bytes and a third would make 4500, over the bound of 4000, so each
    // new one pushes out the oldest. Of the stamps 0 to 160 only 120 and 160 are left.
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.bytes(), 3000u);
    EXPECT_FALSE(history.before(120));  // fallen out
    ASSERT_TRUE(history.before(160));
    EXPECT_EQ(history.before(160)->timeStamp, 120);
    EXPECT_FALSE(history.before(200));  // beyond the pictures held: not known to be the one before
}

// While the run plays, only the last two pictures are held; from a pause
// on, the history grows up to its own bound again.
TEST(PictureHistoryBound, WhilePlayingItHoldsTheLastTwoPicturesThenGrowsAgain) {
    // Room for three pictures of 1500 bytes, 4500 in all; a fourth would make 6000.
    PictureHistory history(5000);
    const auto picture = [](std::int64_t stamp) {
        HeldPicture held;
        held.timeStamp = stamp * 40;
        held.planes.lumaPitch = 100;
        held.planes.chromaPitch = 50;
        held.planes.height = 10;  // 1500 bytes
        return held;
    };
    for (std::int64_t stamp = 0; stamp < 4; ++stamp) history.keep(picture(stamp), MostPictures{2});
    EXPECT_EQ(history.size(), 2u) << "the picture on show and the one before";
    EXPECT_EQ(history.before(120)->timeStamp, 80);
    EXPECT_FALSE(history.before(80)) << "the older ones are gone";
    // Without a limit on the number only the bytes count, so the picture at 160 joins those at 80
    // and 120.
    history.keep(picture(4));
    EXPECT_EQ(history.size(), 3u) << "paused, it grows again";
    history.keep(picture(5));
    EXPECT_EQ(history.size(), 3u) << "up to its own 5000 bytes";
    history.clear();
    // Eight pictures would be allowed by number, but the bytes end it at three.
    for (std::int64_t stamp = 0; stamp < 4; ++stamp) history.keep(picture(stamp), MostPictures{8});
    EXPECT_EQ(history.size(), 3u) << "the byte bound holds when it is the lower";
}

// The wait is 40 ms divided by the rate, with the rate first brought within 1 and 4: 2 gives 20, 8
// counts as 4 and gives 10, and 0.5 counts as 1 and gives 40.
struct BackwardsRow {
    double rate;
    std::uint32_t waitMs;  // between two pictures, 40 ms apart in the recording
};

void PrintTo(const BackwardsRow& row, std::ostream* out) { *out << row.rate << "x"; }

class BackwardsTest : public EngineTest, public ::testing::WithParamInterface<BackwardsRow> {};

// Backwards over a key frame that starts a segment, at the rate kept within
// 1 and 4; Pause stops it and Play goes forwards from the picture on show.
TEST_P(BackwardsTest, ShowsThePicturesBeforeAtTheRateThenPauseAndPlayGoForwards) {
    presenter.watchPosition(&context);
    playHeld(patternRecording());
    // Set while the run is Playing: once paused, the context ignores rate commands.
    context.setRate(GetParam().rate);
    context.togglePause();
    testClock.release();
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 2; }));
    context.requestSeek(2200);
    context.stepFrame();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused && presenter.presents().back().positionMs == 2200; }));
    const std::size_t before = presenter.presentCount();
    // Both counts are taken before playing backwards, so that the presents and waits of the pause
    // and the seek are left out below.
    const std::size_t waitsBefore = testClock.waitsOf(LoopWait::FramePacing).size();
    context.playBackwards();
    EXPECT_EQ(context.state(), PlayState::Playing);
    // From 2160 down to 1600 there are 15 pictures, the number checked below, and the way there
    // crosses the segment's start at 2000.
    ASSERT_TRUE(eventually([&] { return presenter.presents().back().positionMs <= 1600; }));
    context.togglePause();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused; }));
    const std::size_t pausesNow = testClock.waitsOf(LoopWait::Pause).size();
    // Two more rounds in the pause make sure that no picture is still on its way when the list is
    // copied.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= pausesNow + 2; }));
    const std::vector<Presented> presents = presenter.presents();
    std::vector<std::int32_t> shown;  // the paused picture's repeats left out
    // Leaves out 2200, where the run was paused, and a place equal to the one before it, so each
    // picture counts once.
    for (std::size_t i = before; i < presents.size(); ++i)
        if (presents[i].positionMs < 2200 && (shown.empty() || presents[i].positionMs != shown.back()))
            shown.push_back(presents[i].positionMs);
    ASSERT_GE(shown.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(shown[i], 2160 - 40 * static_cast<std::int32_t>(i)) << i;
    const std::vector<std::uint32_t> waits = testClock.waitsOf(LoopWait::FramePacing);
    // Between 15 pictures there are 14 waits.
    ASSERT_GE(waits.size(), waitsBefore + 14);
    for (std::size_t i = waitsBefore; i < waitsBefore + 14; ++i) EXPECT_EQ(waits[i], GetParam().waitMs) << i;

    const std::int32_t at = context.facts().positionMs;
    EXPECT_EQ(presenter.presents().back().positionMs, at);
    // The search below begins here, as the list before it holds the places passed on the way back.
    const std::size_t resumed = presenter.presentCount();
    context.togglePause();
    ASSERT_TRUE(eventually([&] { return presenter.presents().back().positionMs >= at + 2 * kFrameSpacingMs; }));
    const std::vector<Presented> after = presenter.presents();
    // Skips the picture on show if it is presented again before the run moves on.
    std::size_t next = resumed;
    while (next < after.size() && after[next].positionMs == at) ++next;
    ASSERT_LT(next, after.size());
    EXPECT_EQ(after[next].positionMs, at + kFrameSpacingMs);
}

INSTANTIATE_TEST_SUITE_P(Rates, BackwardsTest,
                         ::testing::Values(BackwardsRow{1.0, 40}, BackwardsRow{2.0, 20}, BackwardsRow{4.0, 10},
                                           BackwardsRow{8.0, 10}, BackwardsRow{0.5, 40}),
                         [](const ::testing::TestParamInfo<BackwardsRow>& row) {
                             // Test names cannot hold a decimal point, so the rate is given in
                             // tenths: 0.5 becomes Rate5Tenths and 8.0 Rate80Tenths.
                             return "Rate" + std::to_string(static_cast<int>(row.param.rate * 10)) + "Tenths";
                         });

TEST_F(StepBackRunTest, BackwardsToTheFirstPictureStaysThereThroughPause) {
    presenter.watchPosition(&context);
    playHeld(patternRecording());
    context.togglePause();
    testClock.release();
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 2; }));
    context.requestSeek(200);
    context.stepFrame();
    ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Paused && presenter.presents().back().positionMs == 200; }));
    context.playBackwards();
    ASSERT_TRUE(eventually([&] { return presenter.presents().back().positionMs == 0; }));
    const std::size_t waitsAtFirst = testClock.waitsOf(LoopWait::Pause).size();
    // With nothing left to show before 0, the loop waits as in a pause although the state is still
    // Playing; three more such waits show that it stays there.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= waitsAtFirst + 3; }));
    EXPECT_EQ(context.state(), PlayState::Playing);
    // Changes Playing to Paused; it must not send the run forwards from the first picture.
    context.togglePause();
    const std::size_t waitsPaused = testClock.waitsOf(LoopWait::Pause).size();
    // Gives a run that wrongly moved on the time to show another picture before the position is
    // checked.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= waitsPaused + 5; }));
    EXPECT_EQ(context.state(), PlayState::Paused);
    EXPECT_EQ(context.facts().positionMs, 0);
    EXPECT_EQ(presenter.presents().back().positionMs, 0);
}

}  // namespace
}  // namespace halvera::playback::test
