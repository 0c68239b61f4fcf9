// Frames decoded ahead give the loop what reading and decoding one frame
// at a time gives: the same reads, outcomes and pictures in the same
// order, over recordings as recorders write them, with bursts after every
// picture and a seek part-way that drops what was decoded ahead.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/h264dec/h264dec.h"
#include "platform/h264dec/h264dec_owner.h"
#include "playback/decode_ahead.h"
#include "playback/frame_source.h"
#include "playback/picture_decoding.h"
#include "tests/playback/fixture_recordings.h"
#include "tests/playback/recording_presenter.h"

namespace halvera::playback::test {
namespace {

// What the loop sees of one frame.
struct Step {
    Outcome read;
    std::uint32_t stamp;
    Outcome decoded;
    std::int64_t pictureStamp;
    std::uint64_t checksum;
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& step) {
    return out << "read " << static_cast<int>(step.read) << " at " << step.stamp << ", decoded "
               << static_cast<int>(step.decoded) << " picture at " << step.pictureStamp;
}

std::uint64_t checksumOfPicture(const DecodedPicture& picture) {
    std::uint64_t sum = 1469598103934665603ull;
    for (std::uint32_t row = 0; row < picture.height; ++row)
        sum = checksumOf({picture.y + std::ptrdiff_t{row} * picture.y_pitch, picture.width}, sum);
    for (std::uint32_t row = 0; row < picture.height / 2; ++row) {
        sum = checksumOf({picture.cb + std::ptrdiff_t{row} * picture.chroma_pitch, picture.width / 2}, sum);
        sum = checksumOf({picture.cr + std::ptrdiff_t{row} * picture.chroma_pitch, picture.width / 2}, sum);
    }
    return sum;
}

struct AheadRow {
    const char* name;
    std::string (*recording)();
    std::size_t seekAfterFrames;  // then to the key frame at or before kSeekStamp
};

void PrintTo(const AheadRow& row, std::ostream* out) { *out << row.name; }

constexpr std::uint32_t kSeekStamp = 1000;

// Reads a recording to its end as the loop does, `ahead` frames at a time
// after each picture (0: one at a time, straight from the source).
std::vector<Step> stepsThrough(const AheadRow& row, std::size_t ahead) {
    std::unique_ptr<FrameSource> source = openFrameSource(row.recording());
    EXPECT_NE(source, nullptr);
    if (source == nullptr) return {};
    const auto width = static_cast<std::uint32_t>(source->facts().width);
    const auto height = static_cast<std::uint32_t>(source->facts().height);
    const DecoderAttributes attributes =
        H264DecAttributesWithPlanesAsDecoded(H264DecAttributesFollowingSize(width, height));
    h264dec::OwnedDecoder decoder(H264DecCreate(&attributes));
    DecodeAhead frames(*source, decoder.get());
    std::vector<std::uint8_t> buffer;
    DecodedPicture picture{};
    std::vector<Step> steps;
    for (std::size_t frame = 0;; ++frame) {
        if (frame == row.seekAfterFrames) {
            EXPECT_EQ(source->seekToKeyFrameAtOrBefore(source->facts().origin + kSeekStamp), Outcome::Done);
            frames.drop();
            H264DecReset(decoder.get());
        }
        const FrameRead read = frames.read(buffer);
        Step step{read.outcome, read.timeStamp, Outcome::NoneYet, -1, 0};
        if (read.outcome == Outcome::End) break;
        if (read.outcome == Outcome::Done) {
            step.decoded = frames.decode(std::span(buffer).first(read.bytes), read.timeStamp, picture);
            if (step.decoded == Outcome::Done) {
                step.pictureStamp = picture.timestamp;
                step.checksum = checksumOfPicture(picture);
                if (ahead > 0) frames.decodeAhead(ahead, UINT32_MAX);
            }
        }
        steps.push_back(step);
    }
    while (drainPicture(decoder.get(), picture) == Outcome::Done)
        steps.push_back({Outcome::End, 0, Outcome::Done, picture.timestamp, checksumOfPicture(picture)});
    return steps;
}

const AheadRow kRows[] = {
    {"the pattern, a seek back after 60 frames", patternRecording, 60},
    {"B-frames, a seek back after 90 frames", recordingWithBFrames, 90},
    {"video starting between key frames", recordingStartingBetweenKeyFrames, 1000},
    {"a time line an hour in", recordingStartingLate, 30},
    {"stamps that step back", recordingSteppingBack, 1000},
    {"a picture size that changes", recordingChangingSize, 1000},
};

class DecodeAheadTest : public ::testing::TestWithParam<AheadRow> {};

TEST_P(DecodeAheadTest, GivesTheReadsAndPicturesOfOneFrameAtATime) {
    const std::vector<Step> plain = stepsThrough(GetParam(), 0);
    ASSERT_GT(plain.size(), 50u);
    for (const std::size_t ahead : {1u, 3u, 8u}) {
        const std::vector<Step> steps = stepsThrough(GetParam(), ahead);
        ASSERT_EQ(steps.size(), plain.size()) << ahead << " ahead";
        for (std::size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(steps[k], plain[k]) << "step " << k << ", " << ahead << " ahead";
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, DecodeAheadTest, ::testing::ValuesIn(kRows));

}  // namespace
}  // namespace halvera::playback::test
