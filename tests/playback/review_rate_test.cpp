// The review rates beyond 8x and the frames the loop decodes at them: the
// ladder and the key-frame-only choice as tables, then whole runs in
// virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "playback/key_frame_choice.h"
#include "playback/rate_ladder.h"
#include "playback/rate_control.h"
#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

TEST(RateLadder, DoublesUpToSixtyFourAndHalvesDownToAnEighth) {
    // Rates that are not powers of two are doubled as they stand and then capped: 1.375 gives
    // 2.75, while 40 would give 80 and stops at 64.
    const std::vector<std::pair<double, double>> doubled = {
        {0.125, 0.25}, {1.0, 2.0}, {8.0, 16.0}, {16.0, 32.0}, {32.0, 64.0}, {64.0, 64.0}, {1.375, 2.75}, {40.0, 64.0}};
    for (const auto& [from, to] : doubled) EXPECT_EQ(doubledRate(from), to) << from;
    // Halving 0.2 would give 0.1, below the lowest rate, so exactly 0.125 is expected. At 0.125
    // the rate stays put, unlike slowerRate, which wraps to 1.
    const std::vector<std::pair<double, double>> halved = {
        {64.0, 32.0}, {16.0, 8.0}, {1.0, 0.5}, {0.25, 0.125}, {0.125, 0.125}, {0.2, 0.125}};
    for (const auto& [from, to] : halved) EXPECT_EQ(halvedRate(from), to) << from;
}

TEST(RateLadder, TheDesignedCommandsActAsIfTheRateWereEightAboveIt) {
    struct Row {
        double rate;
        double fast, slow, increase, decrease;
    };
    // Every row from 8 up expects the same four results, because the base is 8 for all of them:
    // faster wraps to 1, slower gives 4, a step up is clamped from 8.125 to 8 and a step down
    // gives 7.875. The row at 1 shows that lower rates pass through designedBaseRate unchanged.
    const std::vector<Row> table = {
        {1.0, 2.0, 0.5, 1.125, 0.875},  {8.0, 1.0, 4.0, 8.0, 7.875},   {16.0, 1.0, 4.0, 8.0, 7.875},
        {32.0, 1.0, 4.0, 8.0, 7.875},   {64.0, 1.0, 4.0, 8.0, 7.875},
    };
    for (const Row& row : table) {
        const double base = designedBaseRate(row.rate);
        EXPECT_EQ(fasterRate(base), row.fast) << row.rate;
        EXPECT_EQ(slowerRate(base), row.slow) << row.rate;
        EXPECT_EQ(clampRate(base + kRateStep), row.increase) << row.rate;
        EXPECT_EQ(clampRate(base - kRateStep), row.decrease) << row.rate;
    }
}

struct ChoiceRow {
    const char* name;
    bool keyFramesOnlyBefore;  // the choice already passes over the group
    FrameAtRead frame;
    FrameChoice choice;
    bool keyFramesOnlyAfter;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row is reported by its
// name instead of as raw bytes.
void PrintTo(const ChoiceRow& row, std::ostream* out) { *out << row.name; }

// `lagMs`: behind the time line and behind the pace alike.
FrameAtRead frameAt(double rate, bool key, double lagMs = 0, std::uint32_t sinceShownMs = 0, bool seeking = false,
                    bool stepping = false) {
    FrameAtRead frame;
    frame.rate = rate;
    frame.keyFrame = key;
    frame.lagMs = lagMs;
    // Both lags start out equal; a row that needs them to differ overwrites this one afterwards.
    frame.paceLagMs = lagMs;
    frame.sinceShownMs = sinceShownMs;
    frame.seeking = seeking;
    frame.stepping = stepping;
    return frame;
}

constexpr bool kKey = true;
constexpr FrameChoice kDecode = FrameChoice::Decode;
constexpr FrameChoice kPass = FrameChoice::PassOver;

// The rows bracket the limits. At 2x a frame 150 ms behind is decoded, and one 250 ms behind
// starts the passing over. From then on frames are passed over until a key frame in pace arrives,
// even when the lag is back to 0, since the other frames build on ones that were not decoded. A
// seek is decoded whatever the lag or rate. A step is decoded at 2x while 500 ms behind, but does
// not bring back a group already passed over.
const ChoiceRow kChoices[] = {
    {"every frame at 8x in pace", false, frameAt(8, !kKey), kDecode, false},
    {"a key frame at 8x in pace", false, frameAt(8, kKey), kDecode, false},
    {"a frame at 16x", false, frameAt(16, !kKey), kPass, true},
    {"a key frame at 16x", false, frameAt(16, kKey), kDecode, true},
    {"a key frame at 64x on time", true, frameAt(64, kKey, -5), kDecode, true},
    {"a late key frame at 64x soon after a picture", true, frameAt(64, kKey, 3, 20), kPass, true},
    {"a late key frame at 64x long after a picture", true, frameAt(64, kKey, 3, 60), kDecode, true},
    {"a key frame at 64x that its decode would make late", true, [] {
         FrameAtRead frame = frameAt(64, kKey, -15, 1);
         // Being 15 ms early does not cover a decode of 20 ms: the picture would come 5 ms late,
         // only 1 ms after the last one, so it is passed over.
         frame.decodeMs = 20;
         return frame;
     }(), kPass, true},
    {"a key frame at 64x early enough for its decode", true, [] {
         FrameAtRead frame = frameAt(64, kKey, -30, 1);
         // The same decode cost leaves 10 ms to spare here, so the key frame is decoded although a
         // picture was shown 1 ms ago.
         frame.decodeMs = 20;
         return frame;
     }(), kDecode, true},
    {"a frame at 2x far behind", false, frameAt(2, !kKey, 250), kPass, true},
    {"a frame at 2x a little behind", false, frameAt(2, !kKey, 150), kDecode, false},
    {"the rest of the group once passed over, back in pace", true, frameAt(2, !kKey, 0), kPass, true},
    {"the next key frame back in pace", true, frameAt(2, kKey, -10), kDecode, false},
    {"the next key frame still behind", true, frameAt(2, kKey, 300, 10), kPass, true},
    {"a frame before a seek's place at 64x", false, frameAt(64, !kKey, 900, 0, true), kDecode, false},
    {"the key frame a seek lands on at 64x", true, frameAt(64, kKey, 900, 0, true), kDecode, false},
    {"a step at 2x behind", false, frameAt(2, !kKey, 500, 0, false, true), kDecode, false},
    {"a step at 64x past a key frame", true, frameAt(64, !kKey, 0, 0, false, true), kPass, true},
    {"a frame at 1x after time stamps jumped, in pace", false, [] {
         FrameAtRead frame = frameAt(1, !kKey, 1060);
         // Behind the time line by 1060 ms but level with the pace: the frame is still decoded, so
         // at 1x a large lag behind the time line alone does not start the passing over.
         frame.paceLagMs = 0;
         return frame;
     }(), kDecode, false},
};

class KeyFrameChoiceTable : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(KeyFrameChoiceTable, Chooses) {
    const ChoiceRow& row = GetParam();
    KeyFrameChoice choice;
    if (row.keyFramesOnlyBefore) {
        // The state has no setter in this test, so it is reached as in a run, by a frame at 16x
        // that is not a key frame.
        ASSERT_EQ(choice.choose(frameAt(16, !kKey)), kPass);  // into the key-frame-only state
    }
    ASSERT_EQ(choice.keyFramesOnly(), row.keyFramesOnlyBefore);
    EXPECT_EQ(choice.choose(row.frame), row.choice);
    EXPECT_EQ(choice.keyFramesOnly(), row.keyFramesOnlyAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyFrameChoiceTable, ::testing::ValuesIn(kChoices));

TEST(KeyFrameChoiceRestart, ASeekDecodesFromItsKeyFrameAgain) {
    KeyFrameChoice choice;
    ASSERT_EQ(choice.choose(frameAt(64, !kKey)), kPass);
    // Without the restart the frame below would be passed over even at 2x and in pace, because
    // only a key frame ends that state.
    choice.restart();
    EXPECT_FALSE(choice.keyFramesOnly());
    EXPECT_EQ(choice.choose(frameAt(2, !kKey)), kDecode);
}

class ReviewRateRun : public EngineTest {};

TEST_F(ReviewRateRun, TheLadderAndTheDesignedCommandsOnARun) {
    playHeld(patternRecording());
    // The run starts at 1; the second 64 checks that doubling stops at the top.
    const std::vector<double> up = {2, 4, 8, 16, 32, 64, 64};
    for (const double rate : up) {
        context.doubleRate();
        EXPECT_EQ(context.facts().rate, rate);
    }
    // From 64 the step counts from 8, and 8.125 is clamped back to 8.
    context.adjustRate(kRateStep);
    EXPECT_EQ(context.facts().rate, 8.0);
    context.doubleRate();
    context.adjustRate(-kRateStep);
    EXPECT_EQ(context.facts().rate, 7.875);
    context.setRate(32.0);  // a designed fixed rate keeps to 8
    EXPECT_EQ(context.facts().rate, 8.0);
    context.doubleRate();
    context.slower();
    EXPECT_EQ(context.facts().rate, 4.0);
    // From 4 these two reach 16; faster then acts as if at 8 and wraps to 1.
    context.doubleRate();
    context.doubleRate();
    context.faster();
    EXPECT_EQ(context.facts().rate, 1.0);
    const std::vector<double> down = {0.5, 0.25, 0.125, 0.125};
    for (const double rate : down) {
        context.halveRate();
        EXPECT_EQ(context.facts().rate, rate);
    }
}

struct FastRun {
    double rate;
};

void PrintTo(const FastRun& row, std::ostream* out) { *out << row.rate << "x"; }

// EngineTest already is a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FastRunTest : public EngineTest, public ::testing::WithParamInterface<FastRun> {};

// 20 s with key frames every 2 s: from 16x on only they are shown, each
// when the time line, moving at the rate, reaches it; one the time line has
// passed already is not shown late.
TEST_P(FastRunTest, ShowsKeyFramesOnlyWhenTheTimeLineReachesThem) {
    const double rate = GetParam().rate;
    // Both watches are set before play, because the first picture is presented while the clock is
    // held and its tick is the origin for all the times below.
    presenter.watchPosition(&context);
    presenter.watchTime([this] { return testClock.peekMs(); });
    playHeld(recordingWithGroupsOf(2, 20));
    while (context.facts().rate < rate) context.doubleRate();
    // setRate keeps to 8, so the rate is reached by doubling; powers of two land on it exactly.
    ASSERT_EQ(context.facts().rate, rate);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    std::vector<Presented> shown;
    for (const Presented& present : presenter.presents())
        if (shown.empty() || present.positionMs != shown.back().positionMs) shown.push_back(present);
    // Repeats of one position were merged above, keeping the tick of the first present.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front().positionMs, 0);
    EXPECT_EQ(shown.back().positionMs, 18'000);
    // The first picture's wait was planned at 1x, before the rate changed:
    // the time line stood at 40 ms times the rate when it ended.
    const double lineAfterFirstMs = kFrameSpacingMs * rate;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const std::int32_t at = shown[i].positionMs;
        EXPECT_EQ(at % kKeyFrameSpacingMs, 0) << at;
        EXPECT_GE(at, lineAfterFirstMs) << at;
        // At 16x the key frame at 2000 ms is due 125 ms after the first picture.
        const double dueMs = at / rate;
        const double came = static_cast<double>(shown[i].tick - shown[0].tick);
        // Each wait ends on a whole millisecond: at most one late per picture.
        EXPECT_GE(came, dueMs - 1) << at;
        EXPECT_LE(came, dueMs + static_cast<double>(i)) << at;
    }
    // The line stands at 640 ms at 16x and 1280 ms at 32x, before the key frame at 2000, so all
    // ten are shown. At 64x it stands at 2560, past that key frame, and the count is left open.
    if (lineAfterFirstMs <= kKeyFrameSpacingMs) {
        EXPECT_EQ(shown.size(), 10u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FastRunTest, ::testing::Values(FastRun{16}, FastRun{32}, FastRun{64}),
                         [](const ::testing::TestParamInfo<FastRun>& row) {
                             return "Rate" + std::to_string(static_cast<int>(row.param.rate));
                         });

}  // namespace
}  // namespace halvera::playback::test
