// The run's time line: it starts at run time 0 at the first segment's start
// however late that lies on the recorder's clock, each picture is shown at
// its own time on it (also when frames before it gave no picture, and in a
// stream with B-frames), and the picture's time line (positionMs at
// positionTickMs) moves from the start of the run for the sound to follow.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/h264dec/h264dec.h"
#include "playback/playback_limits.h"
#include "tests/playback/engine_fixture.h"
#include "tests/support/context_access.h"

namespace halvera::playback::test {
namespace {

// The times of `count` frames in a row, one frame spacing apart. The spacing is 40 ms, so (2000,
// 50) gives 2000, 2040 and so on to 3960; a count of 0 gives an empty list.
std::vector<std::int32_t> framesFrom(std::int32_t firstMs, std::int32_t count) {
    std::vector<std::int32_t> times;
    for (std::int32_t i = 0; i < count; ++i) times.push_back(firstMs + i * kFrameSpacingMs);
    return times;
}

// Where the picture's time line stood at each step of a wait for a picture
// not yet due: positionMs at positionTickMs.
struct LinePoint {
    std::int32_t positionMs;
    std::uint32_t positionTickMs;
};

// The test clock, noting the picture's time line at each such step.
class LineWatchingClock final : public LoopClock {
public:
    // The inner clock is kept by reference and must outlive this one. It does all the timekeeping,
    // so a test holds and reads the inner clock while the loop runs on this one.
    explicit LineWatchingClock(TestClock& inner) : inner_(inner) {}
    // The pointer is plain and unguarded, so it has to be set before a run starts and the loop
    // begins to read it.
    void watch(const PlaybackContext* context) { context_ = context; }

    std::uint32_t tickMs() override { return inner_.tickMs(); }
    void wait(LoopWait kind, std::uint32_t fromTick, std::uint32_t ms, LoopWaker& waker,
              const WaitCutShort& cutShort) override {
        // The point is noted before the inner clock moves the time on, so the first point of a
        // wait shows where the line started, not where it stood one step later.
        if (kind == LoopWait::PictureDue && context_ != nullptr) {
            const std::lock_guard<std::mutex> hold(mutex_);
            points_.push_back({context_->facts().positionMs, shownTick(*context_)});
        }
        // The lock is released by now, so a test thread calling points() is not blocked while the
        // inner wait takes real time.
        inner_.wait(kind, fromTick, ms, waker, cutShort);
    }
    std::vector<LinePoint> points() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return points_;
    }

private:
    TestClock& inner_;
    const PlaybackContext* context_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<LinePoint> points_;
};

// Playback over virtual time: the context runs on the watching clock, which passes every call on
// to testClock. Tests steer and read testClock, and compare what the presenter recorded with the
// points the watching clock noted.
class TimeLineTest : public ::testing::Test {
protected:
    TimeLineTest() {
        clock.watch(&context);
        presenter.watchPosition(&context);
        // peekMs reads the time without charging the tick cost, so stamping a picture does not
        // shift the time the loop sees.
        presenter.watchTime([this] { return testClock.peekMs(); });
    }
    // The recording is closed while the window, presenter and clocks still exist, since the run
    // uses all of them.
    ~TimeLineTest() override { context.closeRecording(); }

    void play(const std::string& path) {
        context.setRecordingPath(path);
        context.play();
    }
    bool runEnded() const { return context.state() == PlayState::Stopped; }

    RecordingWindow window;
    RecordingPresenter presenter;
    TestClock testClock;
    LineWatchingClock clock{testClock};
    // Declared last because it takes references to the window and presenter and the address of the
    // clock. It is therefore also destroyed first.
    PlaybackContext context{window, presenter, &clock};
};

// ---- A time line that starts an hour in. ----

TEST_F(TimeLineTest, ALateTimeLinePlaysEveryFrameFromRunTimeZeroAndEnds) {
    // Held before play, so the loop cannot get past the first frame's wait before the position and
    // duration are checked.
    testClock.hold();
    play(recordingStartingLate());
    ASSERT_TRUE(testClock.waitUntilHeld());
    EXPECT_EQ(context.facts().durationMs, 4000);
    EXPECT_EQ(context.facts().positionMs, 0);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded() && window.repaints() == 1; }));
    EXPECT_EQ(presenter.shownPositions(), framesFrom(0, kPatternFrames));
    // The last picture is at 3960 and the duration is 4000, so its own wait of 40 ms reaches the
    // end exactly.
    EXPECT_EQ(testClock.waitsOf(LoopWait::FramePacing).back(), 40u);
    EXPECT_EQ(shownTick(context), 0u);
}

TEST_F(TimeLineTest, ASeekOnALateTimeLineTakesARunTime) {
    testClock.hold();
    play(recordingStartingLate());
    ASSERT_TRUE(testClock.waitUntilHeld());
    // A held frame wait is not cut short by a seek, so the request is in place before release lets
    // the loop go on. That is why no picture at 40 may appear between 0 and 2000.
    context.requestSeek(2000);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    std::vector<std::int32_t> expected{0};
    for (const std::int32_t time : framesFrom(2000, kPatternFrames / 2)) expected.push_back(time);
    EXPECT_EQ(shown, expected);
}

TEST_F(TimeLineTest, ATenthJumpOnALateTimeLineLandsInTheRecording) {
    testClock.hold();
    play(recordingStartingLate());
    ASSERT_TRUE(testClock.waitUntilHeld());
    // A tenth of the 4000 ms duration is 400 ms. Both jumps are asked for while the loop stands at
    // 0, and together they must land at 400, not 800.
    context.jumpNext();  // from 0 to the picture at 400
    context.jumpNext();
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[1], 400);
    EXPECT_EQ(shown.back(), 3960);
    // The picture at 0 plus the 90 from 400 to 3960 make 91: the nine from 40 to 360 are left out.
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(kPatternFrames - 9));
}

// ---- Video that starts between key frames. ----

TEST_F(TimeLineTest, TheFirstDecodablePictureComesAtItsOwnTimeAndTheLineMovesFromZero) {
    play(recordingStartingBetweenKeyFrames());
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 3; }));
    const std::vector<LinePoint> line = clock.points();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front().positionMs, 0);
    // The tick at position 0. It serves as the origin for the checks below, which compare ticks
    // with run times.
    const std::uint32_t runStart = line.front().positionTickMs;
    EXPECT_NE(runStart, 0u);
    // Tick minus position must stay constant: a point at position 100 has to carry the tick
    // runStart + 100. A line that stalled or jumped would change the difference.
    for (const LinePoint& point : line) {
        EXPECT_EQ(point.positionTickMs - static_cast<std::uint32_t>(point.positionMs), runStart)
            << "the line moves with the clock, at " << point.positionMs;
    }
    EXPECT_GE(line.back().positionMs, 2000 - static_cast<std::int32_t>(kPictureDueStepMs));

    const std::vector<Presented> presents = presenter.presents();
    EXPECT_EQ(presents[0].positionMs, 2000) << "the picture area stays empty until then";
    EXPECT_GE(presents[0].tick, runStart + 2000) << "not earlier than its own time";
    EXPECT_LE(presents[0].tick, runStart + 2000 + kPictureDueStepMs);
    EXPECT_EQ(presents[1].positionMs, 2040);
    // Exactly 40 because the tick cost is 0 here, so time moves by the waits alone.
    EXPECT_EQ(presents[1].tick, presents[0].tick + 40);
}

TEST_F(TimeLineTest, ASeekBeforeTheFirstKeyFrameWaitsForItsTimeAgain) {
    testClock.hold();
    play(recordingStartingBetweenKeyFrames());
    ASSERT_TRUE(testClock.waitUntilHeld());  // the picture at 2000 is up
    ASSERT_EQ(presenter.presentCount(), 1u);
    // The loop stands in a held frame wait, so no point can be added before the seek; this count
    // is the index of the first point noted after it.
    const std::size_t pointsBefore = clock.points().size();
    // The test clock adds a frame wait to the time before it holds, so the 40 ms of the picture
    // now up are already included and the new 2000 ms count from here.
    const std::uint32_t seekAsked = testClock.peekMs();
    context.requestSeek(0);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 2; }));

    const std::vector<Presented> presents = presenter.presents();
    EXPECT_EQ(presents[1].positionMs, 2000);
    EXPECT_GE(presents[1].tick, seekAsked + 2000);
    EXPECT_LE(presents[1].tick, seekAsked + 2000 + kPictureDueStepMs);
    const std::vector<LinePoint> line = clock.points();
    ASSERT_GT(line.size(), pointsBefore);
    EXPECT_EQ(line[pointsBefore].positionMs, 0) << "the line starts again at the place asked for";
}

TEST_F(TimeLineTest, WhilePausedBeforeTheFirstPictureTheLineStandsStill) {
    play(recordingStartingBetweenKeyFrames());
    // The wait for a due picture is not a frame wait and would not be held. Its steps take a
    // little real time each, which lets the test pause before the line reaches 2000.
    ASSERT_TRUE(eventually([&] { return clock.points().size() >= 10; }));
    context.togglePause();
    // Recorded pause waits prove that the loop itself has reached the pause; before that the line
    // could still move between the reads below.
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 3; }));
    const std::int32_t pausedAt = context.facts().positionMs;
    const std::uint32_t pausedTick = shownTick(context);
    // Read some pause waits into the pause, and `resumed` is read just before it ends, so their
    // difference never overstates the paused time.
    const std::uint32_t pauseBegan = testClock.peekMs();
    ASSERT_TRUE(eventually([&] { return testClock.waitsOf(LoopWait::Pause).size() >= 10; }));
    EXPECT_EQ(context.facts().positionMs, pausedAt);
    EXPECT_EQ(shownTick(context), pausedTick);
    EXPECT_EQ(presenter.presentCount(), 0u);
    EXPECT_LT(pausedAt, 2000);
    const std::uint32_t resumed = testClock.peekMs();
    context.togglePause();
    ASSERT_TRUE(eventually([&] { return presenter.presentCount() >= 1; }));
    const Presented first = presenter.presents().front();
    EXPECT_EQ(first.positionMs, 2000);
    // The rest of the way to 2000 ms is waited after the pause.
    EXPECT_GE(first.tick, resumed + static_cast<std::uint32_t>(2000 - pausedAt) - kPictureDueStepMs);
    // Counted from the start of the line, the picture comes after its own 2000 ms plus the time
    // spent paused.
    EXPECT_GE(first.tick - clock.points().front().positionTickMs, 2000u + (resumed - pauseBegan));
}

// ---- The picture's time. ----

TEST_F(TimeLineTest, ThePicturesTimeIsTakenAfterPresentAndClearedAtTheEnd) {
    // With a cost of 3, two tick reads never give the same time, so a tick taken before present
    // can be told from one taken after it.
    testClock.setTickCost(3);
    testClock.hold();
    EXPECT_EQ(shownTick(context), 0u);
    play(patternRecording());
    // Holding the first frame's wait keeps a second picture from replacing the tick under test.
    ASSERT_TRUE(testClock.waitUntilHeld());
    const Presented first = presenter.presents().front();
    EXPECT_NE(first.positionTickMs, 0u);
    EXPECT_EQ(shownTick(context), first.tick) << "the tick read after present";
    EXPECT_GT(shownTick(context), first.positionTickMs);
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    EXPECT_EQ(shownTick(context), 0u);
}

// ---- B-frames. ----

// The pictures of the B-frame stream in the order shown, as checksums over
// Y, Cr and Cb, from the decoder itself.
std::vector<std::uint64_t> bFramePictureChecksums() {
    // Decoding here bypasses the playback loop, which gives the tests a reference for picture
    // order and content that the loop cannot influence.
    const DecoderAttributes attributes = H264DecAttributesForSize(352, 288);
    H264DecHandle decoder = H264DecCreate(&attributes);
    const std::size_t area = 352 * 288;
    std::vector<std::uint64_t> sums;
    // The planes are summed at once, so nothing depends on how long the decoder keeps them. Each
    // sum feeds the next, so the plane order matters; the chroma planes have a quarter of the luma
    // area, 25344 of 101376 bytes.
    auto keep = [&](const DecodedPicture& picture) {
        std::uint64_t sum = checksumOf({picture.y, area});
        sum = checksumOf({picture.cr, area / 4}, sum);
        sums.push_back(checksumOf({picture.cb, area / 4}, sum));
    };
    DecodedPicture picture{};
    // A result other than 0 means that the call gave no picture. With B-frames the decoder may
    // hold pictures back for reordering, so those left after the last unit are drained afterwards.
    for (const recmaker::AccessUnit& unit : bFrameUnits())
        if (H264DecAU(decoder, unit.bytes.data(), static_cast<std::uint32_t>(unit.bytes.size()), 0, &picture, 0) == 0)
            keep(picture);
    while (H264DecDrain(decoder, &picture) == 0) keep(picture);
    H264DecDestroy(decoder);
    return sums;
}

std::vector<std::uint64_t> checksumsOf(const std::vector<Presented>& presents) {
    std::vector<std::uint64_t> sums;
    for (const Presented& present : presents) sums.push_back(present.checksum);
    return sums;
}

TEST_F(TimeLineTest, EveryPictureOfABFrameRecordingIsShownInOrderAtItsOwnTime) {
    const std::vector<std::uint64_t> expected = bFramePictureChecksums();
    // Makes sure the reference is complete: a picture missing from it would otherwise look like a
    // playback error below.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kBFrameRecordingFrames));
    play(recordingWithBFrames());
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    const std::vector<Presented> presents = presenter.presents();
    EXPECT_EQ(presenter.shownPositions(), framesFrom(0, kBFrameRecordingFrames));
    EXPECT_EQ(checksumsOf(presents), expected);
    // Starts at 1 because each picture is compared with the one before it. Even steps show that
    // reordering neither bunches nor delays pictures.
    for (std::size_t k = 1; k < presents.size(); ++k)
        EXPECT_EQ(presents[k].tick - presents[k - 1].tick, 40u) << "picture " << k;
}

TEST_F(TimeLineTest, ASeekInABFrameRecordingShowsNoPictureOfTheOldPlace) {
    const std::vector<std::uint64_t> expected = bFramePictureChecksums();
    testClock.hold();
    play(recordingWithBFrames());
    ASSERT_TRUE(testClock.waitUntilHeld());
    context.requestSeek(4000);  // the key frame at 4000 ms
    testClock.release();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    const std::vector<Presented> presents = presenter.presents();
    std::vector<std::int32_t> expectedTimes{0};
    // The 50 pictures from 4000 to 5960. One held back by the decoder from before the seek would
    // add an entry or shift the rest.
    for (const std::int32_t time : framesFrom(4000, 50)) expectedTimes.push_back(time);
    EXPECT_EQ(presenter.shownPositions(), expectedTimes);
    // Stops the test on a wrong count, so the loop below cannot index past the end.
    ASSERT_EQ(presents.size(), 51u);
    // Frame 100 of the stream lies at 100 * 40 = 4000 ms, so the picture after the first one shown
    // must match expected[100].
    for (std::size_t k = 0; k < 50; ++k) EXPECT_EQ(presents[1 + k].checksum, expected[100 + k]) << "picture " << k;
}

}  // namespace
}  // namespace halvera::playback::test
