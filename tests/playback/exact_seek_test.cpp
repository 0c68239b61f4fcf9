// Seeks land on the picture asked for: the run decodes from the key frame at
// or before the place without showing the pictures in between, and shows
// the first picture at or after it. Next and Prev never land short of their
// tenth, and Next never before the picture it was pressed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/h264dec/h264dec.h"
#include "playback/tenth_jump.h"
#include "tests/playback/engine_fixture.h"

namespace halvera::playback::test {
namespace {

constexpr std::uint32_t kSeconds = 30;
constexpr std::int32_t kLastPictureMs = kSeconds * 1000 - kFrameSpacingMs;

// The first picture at or after `ms` (the last one when none lies there).
std::int32_t pictureAtOrAfter(std::int32_t ms) {
    const std::int32_t at = (std::max(ms, 0) + kFrameSpacingMs - 1) / kFrameSpacingMs * kFrameSpacingMs;
    return std::min(at, kLastPictureMs);
}

// The checksum of each picture of a 352x288 stream stamped 0, 40, 80, ...,
// decoded straight from its first frame, in shown order, as the recording
// presenter takes it (Y, Cr, Cb).
std::vector<std::uint64_t> checksumsInShownOrder(const std::vector<recmaker::AccessUnit>& units) {
    std::vector<std::uint64_t> found;
    const DecoderAttributes attributes = H264DecAttributesForSize(352, 288);
    H264DecHandle decoder = H264DecCreate(&attributes);
    const std::size_t area = std::size_t{352} * 288;
    DecodedPicture picture{};
    const auto take = [&] {
        std::uint64_t sum = checksumOf({picture.y, area});
        sum = checksumOf({picture.cr, area / 4}, sum);
        found.push_back(checksumOf({picture.cb, area / 4}, sum));
    };
    std::int64_t stamp = 0;
    for (const recmaker::AccessUnit& unit : units) {
        if (H264DecAU(decoder, unit.bytes.data(), static_cast<std::uint32_t>(unit.bytes.size()), stamp, &picture, 0) ==
            0)
            take();
        stamp += kFrameSpacingMs;
    }
    while (H264DecDrain(decoder, &picture) == 0) take();
    H264DecDestroy(decoder);
    return found;
}

// The checksum of the picture a recording of the pattern holds at `ms`: the
// pattern repeats every 4 s.
std::uint64_t pictureChecksumAt(std::int32_t ms) {
    static const std::vector<std::uint64_t> sums = checksumsInShownOrder(patternUnits());
    return sums.at(static_cast<std::size_t>(ms / kFrameSpacingMs) % sums.size());
}

class ExactSeekTest : public EngineTest {
protected:
    // The run stands held on a picture; `post` posts a seek, and the run goes
    // on until it stands held on the next picture it shows.
    template <class Post>
    void seekAndWait(Post post) {
        post();
        ASSERT_TRUE(testClock.passOneFrame()) << "no picture came after the seek";
    }
    // The picture on show: where the run stands, and what the presenter got last.
    void expectShowing(std::int32_t ms) {
        EXPECT_EQ(context.facts().positionMs, ms);
        const std::vector<Presented> presents = presenter.presents();
        ASSERT_FALSE(presents.empty());
        EXPECT_EQ(presents.back().checksum, pictureChecksumAt(ms)) << "the picture shown is not the one at " << ms;
    }
};

struct SeekRow {
    std::uint32_t groupSeconds;  // key frames this far apart
    std::int32_t targetMs;
};

void PrintTo(const SeekRow& row, std::ostream* out) {
    *out << "key frames every " << row.groupSeconds << " s, seek to " << row.targetMs << " ms";
}

class SeekLandsTest : public ExactSeekTest, public ::testing::WithParamInterface<SeekRow> {};

TEST_P(SeekLandsTest, OnTheFirstPictureAtOrAfterThePlace) {
    const SeekRow row = GetParam();
    playHeld(recordingWithGroupsOf(row.groupSeconds, kSeconds));
    const std::size_t presentsBefore = presenter.presentCount();
    seekAndWait([&] { context.requestSeek(row.targetMs); });
    expectShowing(pictureAtOrAfter(row.targetMs));
    // Nothing between the old place and the new one was shown.
    EXPECT_EQ(presenter.presentCount(), presentsBefore + 1);
}

std::vector<SeekRow> seekRows() {
    std::vector<SeekRow> rows;
    for (const std::uint32_t group : {2u, 4u, 10u})
        for (const std::int32_t target : {0, 40, 1000, 1960, 1999, 2000, 2001, 3500, 9960, 10000, 10020, 19999, 25980,
                                          kLastPictureMs, kLastPictureMs + 20})
            rows.push_back({group, target});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(GroupsAndPlaces, SeekLandsTest, ::testing::ValuesIn(seekRows()),
                         [](const ::testing::TestParamInfo<SeekRow>& row) {
                             return "Group" + std::to_string(row.param.groupSeconds) + "sTo" +
                                    std::to_string(row.param.targetMs) + "ms";
                         });

struct JumpRow {
    std::uint32_t groupSeconds;
    std::int32_t fromMs;  // the picture on show when the key is pressed
    bool next;
};

void PrintTo(const JumpRow& row, std::ostream* out) {
    *out << (row.next ? "Next" : "Prev") << " from " << row.fromMs << " ms, key frames every " << row.groupSeconds
         << " s";
}

class JumpLandsTest : public ExactSeekTest, public ::testing::WithParamInterface<JumpRow> {};

TEST_P(JumpLandsTest, OnTheTenthAndNextNeverGoesBack) {
    const JumpRow row = GetParam();
    playHeld(recordingWithGroupsOf(row.groupSeconds, kSeconds));
    if (row.fromMs != 0) seekAndWait([&] { context.requestSeek(row.fromMs); });
    ASSERT_EQ(context.facts().positionMs, row.fromMs);

    const std::int32_t duration = context.facts().durationMs;
    const std::int32_t tenth =
        row.next ? nextTenthStart(duration, row.fromMs) : previousTenthStart(duration, row.fromMs);
    seekAndWait([&] { row.next ? context.jumpNext() : context.jumpPrevious(); });
    expectShowing(pictureAtOrAfter(tenth));
    if (row.next) {
        EXPECT_GT(context.facts().positionMs, row.fromMs) << "Next never lands before the picture it was pressed on";
    }
}

std::vector<JumpRow> jumpRows() {
    std::vector<JumpRow> rows;
    for (const std::uint32_t group : {2u, 10u})
        for (const std::int32_t from : {0, 2800, 2960, 3000, 5960, 14000, 20040, 26960})
            for (const bool next : {true, false})
                if (next || from >= 3000) rows.push_back({group, from, next});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(GroupsAndPlaces, JumpLandsTest, ::testing::ValuesIn(jumpRows()),
                         [](const ::testing::TestParamInfo<JumpRow>& row) {
                             return std::string(row.param.next ? "Next" : "Prev") + "From" +
                                    std::to_string(row.param.fromMs) + "msGroup" +
                                    std::to_string(row.param.groupSeconds) + "s";
                         });

// Pressed again and again, Next walks through the tenths to the last one,
// each time forwards; in the last tenth it goes to the last picture.
TEST_F(ExactSeekTest, NextPressedAgainAndAgainWalksForwardThroughTheTenths) {
    playHeld(recordingWithGroupsOf(10, kSeconds));
    seekAndWait([&] { context.requestSeek(2800); });
    std::int32_t at = context.facts().positionMs;
    const std::int32_t duration = context.facts().durationMs;
    std::vector<std::int32_t> landed;
    while (at < kLastPictureMs) {
        const std::int32_t tenth = nextTenthStart(duration, at);
        seekAndWait([&] { context.jumpNext(); });
        ASSERT_EQ(context.facts().positionMs, pictureAtOrAfter(tenth)) << "Next from " << at;
        ASSERT_GT(context.facts().positionMs, at);
        at = context.facts().positionMs;
        landed.push_back(at);
    }
    EXPECT_EQ(landed, (std::vector<std::int32_t>{3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000, 27000,
                                                 kLastPictureMs}));
}

// With B-frames the pictures come out of the decoder in another order than
// they are stored: the seek still lands on the picture of the time asked for.
TEST_F(ExactSeekTest, WithBFramesTheSeekLandsOnThePictureInShownOrder) {
    const std::vector<std::uint64_t> sums = checksumsInShownOrder(bFrameUnits());
    ASSERT_EQ(sums.size(), static_cast<std::size_t>(kBFrameRecordingFrames));
    playHeld(recordingWithBFrames());
    for (const std::int32_t target : {2000, 2040, 2080, 3000, 4520, 1000}) {
        SCOPED_TRACE(target);
        seekAndWait([&] { context.requestSeek(target); });
        EXPECT_EQ(context.facts().positionMs, target);
        EXPECT_EQ(presenter.presents().back().checksum, sums.at(static_cast<std::size_t>(target / kFrameSpacingMs)));
    }
}

}  // namespace
}  // namespace halvera::playback::test
