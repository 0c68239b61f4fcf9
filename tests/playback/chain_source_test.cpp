// A chain of recordings read as one run's source: frames in order across
// the links on the run's time line, links opened as they are reached,
// entries where an earlier recording ended, seeks into any link, links
// that cannot be read passed over, and sound read past links without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "container/custommp4_format.h"
#include "playback/chain_source.h"
#include "tests/playback/engine_fixture.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/voice_recordings.h"
#include "tests/support/named_cases.h"
#include "tests/support/scratch_dir.h"

namespace halvera::playback::test {
namespace {

// A link of the whole pattern recording (frames 0 to 3960 ms, 4000 ms long).
ChainLink wholePattern(std::uint32_t runFromMs) { return {patternRecording(), 0, 4000, runFromMs, false}; }

struct ReadFrame {
    std::uint32_t runMs;
    bool keyFrame;
};

// Every video frame left, as run times.
std::vector<ReadFrame> readAllVideo(ChainSource& source) {
    std::vector<ReadFrame> frames;
    std::vector<std::uint8_t> buffer;
    for (;;) {
        const FrameRead read = source.readVideoFrame(buffer);
        if (read.outcome == Outcome::End) return frames;
        EXPECT_EQ(read.outcome, Outcome::Done);
        EXPECT_GE(buffer.size(), read.bytes);
        frames.push_back({read.timeStamp - kChainOrigin, read.frameType == custommp4::kKeyFrameType});
    }
}

TEST(ChainSourceTest, PlaysItsLinksOneAfterAnotherOnOneTimeLine) {
    auto source = ChainSource::open({wholePattern(0), wholePattern(4000), wholePattern(8000)});
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->facts().origin, kChainOrigin);
    EXPECT_EQ(source->facts().durationMs, 12000u);
    EXPECT_EQ(source->facts().width, 352);
    EXPECT_TRUE(source->facts().hasVideo);
    EXPECT_FALSE(source->facts().hasSound);

    const std::vector<ReadFrame> frames = readAllVideo(*source);
    ASSERT_EQ(frames.size(), 3u * kPatternFrames);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f].runMs, f * kFrameSpacingMs) << "frame " << f;
        EXPECT_EQ(frames[f].keyFrame, frames[f].runMs % kKeyFrameSpacingMs == 0) << "frame " << f;
    }
    EXPECT_EQ(source->linkOnRead(), 3u);  // past the last
}

// A month of recordings costs one open file: each link is opened when the
// run reaches it and closed when it leaves it.
TEST(ChainSourceTest, OpensEachLinkOnlyWhenTheRunReachesIt) {
    halvera::test::ScratchDir dir;
    std::vector<ChainLink> links;
    for (std::uint32_t i = 0; i < 200; ++i) {
        const std::filesystem::path copy = dir.file("ch01_" + std::to_string(i) + ".ifv");
        std::filesystem::copy_file(patternRecording(), copy);
        links.push_back({copy.string(), 0, 4000, i * 4000, false});
    }
    auto source = ChainSource::open(links);
    ASSERT_NE(source, nullptr);
    std::vector<std::uint8_t> buffer;
    const auto openLinks = [&] {
        std::vector<std::size_t> open;
        for (std::size_t l = 0; l < links.size(); ++l)
            if (fileIsOpen(links[l].path)) open.push_back(l);
        return open;
    };
    ASSERT_EQ(source->readVideoFrame(buffer).outcome, Outcome::Done);
    EXPECT_EQ(openLinks(), std::vector<std::size_t>{0});
    for (int f = 0; f < kPatternFrames; ++f) ASSERT_EQ(source->readVideoFrame(buffer).outcome, Outcome::Done);
    EXPECT_EQ(openLinks(), std::vector<std::size_t>{1});
    ASSERT_EQ(source->seekToKeyFrameAtOrBefore(kChainOrigin + 150 * 4000 + 100), Outcome::Done);
    EXPECT_EQ(openLinks(), std::vector<std::size_t>{150});
    source.reset();
    EXPECT_TRUE(openLinks().empty());
}

TEST(ChainSourceTest, AFirstRecordingThatCannotBeOpenedGivesNoSource) {
    EXPECT_EQ(ChainSource::open({}), nullptr);
    EXPECT_EQ(ChainSource::open({{"/nonexistent/a.ifv", 0, 4000, 0, false}, wholePattern(4000)}), nullptr);
}

TEST(ChainSourceTest, ALinkThatCannotBeOpenedLaterIsPassedOver) {
    auto source = ChainSource::open({wholePattern(0), {"/nonexistent/b.ifv", 0, 4000, 4000, false}, wholePattern(8000)});
    ASSERT_NE(source, nullptr);
    const std::vector<ReadFrame> frames = readAllVideo(*source);
    ASSERT_EQ(frames.size(), 2u * kPatternFrames);
    EXPECT_EQ(frames[kPatternFrames - 1].runMs, 3960u);
    EXPECT_EQ(frames[kPatternFrames].runMs, 8000u);  // the missing link's time goes by without frames
}

// A link entered where an earlier recording ended plays from the first key
// frame at or after that place, at its place on the run's time line.
TEST(ChainSourceTest, ALinkEnteredPartWayBeginsAtAKeyFrame) {
    struct Case {
        const char* name;
        std::uint32_t entry;
        std::uint32_t firstRunMs;  // of the second link's first frame
        std::size_t secondLinkFrames;
    };
    const Case cases[] = {
        {"at_a_key_frame", 2000, 4000, 50},
        {"between_key_frames", 1000, 5000, 50},
        {"on_its_first_frame", 0, 4000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = ChainSource::open({wholePattern(0), {patternRecording(), c.entry, 4000, 4000, false}});
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->facts().durationMs, 4000u + 4000u - c.entry);
        const std::vector<ReadFrame> frames = readAllVideo(*source);
        ASSERT_EQ(frames.size(), kPatternFrames + c.secondLinkFrames);
        EXPECT_EQ(frames[kPatternFrames].runMs, c.firstRunMs);
        EXPECT_TRUE(frames[kPatternFrames].keyFrame);
        EXPECT_EQ(frames.back().runMs, 4000u + 3960u - c.entry);
    }
}

// A recording whose time line starts an hour in: its own stamps, moved.
TEST(ChainSourceTest, ALinkOfALateRecordingKeepsItsSpacing) {
    auto source = ChainSource::open(
        {wholePattern(0), {recordingStartingLate(), kLateOriginMs, kLateOriginMs + 4000, 4000, false}});
    ASSERT_NE(source, nullptr);
    const std::vector<ReadFrame> frames = readAllVideo(*source);
    ASSERT_EQ(frames.size(), 2u * kPatternFrames);
    EXPECT_EQ(frames[kPatternFrames].runMs, 4000u);
    EXPECT_EQ(frames.back().runMs, 7960u);
}

TEST(ChainSourceTest, ASeekLandsOnTheKeyFrameBeforeItInTheLinkThatHoldsIt) {
    struct Case {
        const char* name;
        std::uint32_t runMs;
        std::uint32_t landsOn;
        std::size_t link;
    };
    const Case cases[] = {
        {"first_link_start", 0, 0, 0},        {"first_link_second_group", 3000, 2000, 0},
        {"second_link_start", 4000, 4000, 1}, {"second_link_inside", 6100, 6000, 1},
        {"third_link_last_frame", 11960, 10000, 2}, {"past_the_end", 20000, 10000, 2},
    };
    auto source = ChainSource::open({wholePattern(0), wholePattern(4000), wholePattern(8000)});
    ASSERT_NE(source, nullptr);
    std::vector<std::uint8_t> buffer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(source->seekToKeyFrameAtOrBefore(kChainOrigin + c.runMs), Outcome::Done);
        EXPECT_EQ(source->linkOnRead(), c.link);
        const FrameRead read = source->readVideoFrame(buffer);
        ASSERT_EQ(read.outcome, Outcome::Done);
        EXPECT_EQ(read.timeStamp - kChainOrigin, c.landsOn);
        EXPECT_EQ(read.frameType, custommp4::kKeyFrameType);
    }
    // After the end, a seek brings frames back.
    while (source->readVideoFrame(buffer).outcome != Outcome::End) {
    }
    ASSERT_EQ(source->seekToKeyFrameAtOrBefore(kChainOrigin + 100), Outcome::Done);
    EXPECT_EQ(source->readVideoFrame(buffer).timeStamp, kChainOrigin);
}

// Sound is read from the links that have it: one without it is passed over
// unopened, and its time goes by as a hole.
TEST(ChainSourceTest, SoundComesFromTheLinksThatHaveIt) {
    const std::string voiced = recordingWithNumberedVoice();
    const std::vector<std::uint32_t> stamps = audioTimeStamps(voiced);
    ASSERT_EQ(stamps.size(), static_cast<std::size_t>(kNumberedVoiceFrames));
    auto source = ChainSource::open({{voiced, 0, 4012, 0, true},
                                     {"/nonexistent/silent.ifv", 0, 4000, 4012, false},
                                     {voiced, 0, 4012, 8012, true}});
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->facts().hasSound);
    std::vector<std::uint8_t> buffer(200);
    std::vector<std::uint32_t> read;
    for (FrameRead frame = source->readAudioFrame(buffer); frame.outcome != Outcome::End;
         frame = source->readAudioFrame(buffer))
        read.push_back(frame.timeStamp - kChainOrigin);
    ASSERT_EQ(read.size(), 2 * stamps.size());
    for (std::size_t f = 0; f < stamps.size(); ++f) {
        EXPECT_EQ(read[f], stamps[f]);
        EXPECT_EQ(read[stamps.size() + f], 8012 + stamps[f]);
    }
}

// The engine playing a chain of two copies of a recording, each over its
// whole span: every picture of both, in order on one time line, from
// recordings shaped as recorders write them. Where a decoder holds
// pictures back (B-frames), the first copy's last ones still come before
// the second's first.
struct ChainedShape {
    const char* name;
    std::string (*recording)();
    std::uint32_t start;       // the time line's start
    std::uint32_t firstStamp;  // the first frame's
    std::uint32_t durationMs;
    std::uint32_t firstShown;  // the first picture that can be decoded, after the first frame
    std::int32_t pictures;     // shown of each copy
};

class ChainRunTest : public EngineTest, public ::testing::WithParamInterface<ChainedShape> {};

TEST_P(ChainRunTest, PlaysEveryPictureOfBothCopiesInOrder) {
    const ChainedShape& shape = GetParam();
    const std::string path = shape.recording();
    const std::uint32_t length = shape.start + shape.durationMs - shape.firstStamp;
    context.setRecordingChain({{path, shape.firstStamp, shape.start + shape.durationMs, 0, false},
                               {path, shape.firstStamp, shape.start + shape.durationMs, length, false}});
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    std::vector<std::int32_t> expected;
    for (std::uint32_t copy = 0; copy < 2; ++copy)
        for (std::int32_t k = 0; k < shape.pictures; ++k)
            expected.push_back(static_cast<std::int32_t>(copy * length + shape.firstShown) + k * kFrameSpacingMs);
    EXPECT_EQ(presenter.shownPositions(), expected);
    EXPECT_EQ(presenter.creates(), 1) << "one surface for the whole chain";
    EXPECT_TRUE(window.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ChainRunTest,
    ::testing::Values(ChainedShape{"pattern", patternRecording, 0, 0, 4000, 0, kPatternFrames},
                      ChainedShape{"b_frames", recordingWithBFrames, 0, 0, 6000, 0, kBFrameRecordingFrames},
                      ChainedShape{"late_time_line", recordingStartingLate, kLateOriginMs, kLateOriginMs, 4000, 0,
                                   kPatternFrames},
                      ChainedShape{"between_key_frames", recordingStartingBetweenKeyFrames, 0,
                                   kSkippedFrames * kFrameSpacingMs, 4000,
                                   kKeyFrameSpacingMs - kSkippedFrames * kFrameSpacingMs, 50}),
    [](const ::testing::TestParamInfo<ChainedShape>& shape) { return std::string(shape.param.name); });

}  // namespace
}  // namespace halvera::playback::test
