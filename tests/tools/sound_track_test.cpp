// Where decoded voice frames land on an export's time line: in step with
// their time stamps, gaps filled with silence, overlaps and what lies before
// the clip cut away, the end of the clip kept.
#include <numeric>
#include <optional>

#include "tests/tools/tools_fixtures.h"
#include "tools/export/sound_track.h"

namespace halvera::tools::test {
namespace {

using exporter::SoundTrack;

struct Placement {
    std::int64_t timeMs;
    std::size_t samples;
};

struct TrackCase {
    std::string name;
    std::optional<std::int64_t> endMs;
    std::vector<Placement> frames;
    // What comes out, as runs: {value, count}; a frame's samples count up
    // from 1000 * (its number + 1), silence is 0.
    std::vector<std::pair<int, std::size_t>> runs;
};

std::vector<std::int16_t> frameSamples(std::size_t frame, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    std::iota(samples.begin(), samples.end(), static_cast<std::int16_t>(1000 * (frame + 1)));
    return samples;
}

class SoundTrackPlacement : public testing::TestWithParam<TrackCase> {};

TEST_P(SoundTrackPlacement, LaysTheFramesWhereTheirTimeStampsSay) {
    const auto& c = GetParam();
    SoundTrack track(c.endMs);
    std::vector<std::int16_t> out;
    std::vector<std::vector<std::int16_t>> frames;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
        frames.push_back(frameSamples(f, c.frames[f].samples));
        const auto placed = track.place(c.frames[f].timeMs, frames.back());
        out.insert(out.end(), placed.begin(), placed.end());
    }
    // Runs: a value v > 0 names frame v - 1 from sample `count`'s start of
    // the run description below; built by hand per case.
    std::vector<std::int16_t> expected;
    for (const auto& [value, count] : c.runs) {
        if (value == 0) {
            expected.insert(expected.end(), count, 0);
        } else {
            // value = 1000 * (frame + 1) + first sample index
            const std::size_t frame = static_cast<std::size_t>(value / 1000 - 1);
            const std::size_t first = static_cast<std::size_t>(value % 1000);
            expected.insert(expected.end(), frames[frame].begin() + static_cast<std::ptrdiff_t>(first),
                            frames[frame].begin() + static_cast<std::ptrdiff_t>(first + count));
        }
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(track.samplesPlaced(), static_cast<std::int64_t>(out.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundTrackPlacement,
    testing::Values(
        // 321-sample frames stamped in whole milliseconds (0, 40, 80) follow on without a gap.
        TrackCase{"frames_back_to_back", std::nullopt, {{0, 321}, {40, 321}, {80, 321}}, {{1000, 321}, {2000, 321}, {3000, 321}}},
        // A frame 100 ms after the end of the sound so far: 800 samples of silence first.
        TrackCase{"gap_filled_with_silence", std::nullopt, {{0, 320}, {140, 320}}, {{1000, 320}, {0, 800}, {2000, 320}}},
        // A gap within 20 ms is let be.
        TrackCase{"small_gap_let_be", std::nullopt, {{0, 320}, {60, 320}}, {{1000, 320}, {2000, 320}}},
        // A frame stamped 30 ms too early loses the 240 samples that overlap.
        TrackCase{"overlap_cut", std::nullopt, {{0, 320}, {10, 320}}, {{1000, 320}, {2240, 80}}},
        // A frame that begins 10 ms before the clip keeps only what lies inside it.
        TrackCase{"before_the_clip_cut", std::nullopt, {{-10, 320}, {30, 320}}, {{1080, 240}, {2000, 320}}},
        // The clip ends at 70 ms: 560 samples.
        TrackCase{"end_of_the_clip_kept", 70, {{0, 320}, {40, 320}, {80, 320}}, {{1000, 320}, {2000, 240}}},
        // A time stamp hours ahead is a fault: the frame follows on.
        TrackCase{"jump_far_ahead_follows_on", std::nullopt, {{0, 320}, {40 + 3600000, 320}}, {{1000, 320}, {2000, 320}}}),
    CaseName());

TEST(SoundTrackPlacement, CountsWhatItAddedAndDropped) {
    SoundTrack track(std::nullopt);
    const auto frame = frameSamples(0, 320);
    track.place(0, frame);
    track.place(140, frame);  // 800 samples of silence
    track.place(150, frame);  // 240 samples overlap
    track.place(40 + 3600000, frame);
    EXPECT_EQ(track.silenceAdded(), 800);
    EXPECT_EQ(track.samplesDropped(), 240 + 0);
    EXPECT_EQ(track.jumps(), 1);
}

}  // namespace
}  // namespace halvera::tools::test
