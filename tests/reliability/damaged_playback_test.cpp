// Damaged recordings played by `play` with the real video and audio loops,
// the real H.264 decoder and the real audio output (SDL's disk driver): each
// ends in the outcome the player gives such a file (the open-failure boxes,
// pictures passed over, silence, the end of the run), without a crash, a
// hang or a leak, and every run is stopped with both threads joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>

#include "audio/audio_output.h"
#include "audio/audio_output_sink.h"
#include "playback/audio_loop.h"
#include "playback/playback_texts.h"
#include "tests/playback/recording_window.h"
#include "tests/reliability/engine_rig.h"
#include "tests/reliability/reliability_recordings.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::reliability {
namespace {

using playback::PlayState;
using recmaker::Recording;

// The real output, counting the chunks of sound that reach it from the
// audio loop through the resampler (silence is no sound).
class CountingOutput final : public audio::AudioOutput {
public:
    void writePcm(const std::uint8_t* bytes, std::int32_t count) override {
        const bool silence = std::all_of(bytes, bytes + std::max(count, 0), [](std::uint8_t b) { return b == 0; });
        if (count > 0 && !silence) ++soundFrames;
        AudioOutput::writePcm(bytes, count);
    }
    std::atomic<int> soundFrames{0};
};

enum class Ending {
    Refused,       // both loops show the open-failure box; nothing is played
    EndsByItself,  // the video loop ends the run by itself
    GoesOn,        // the loops play what they can, then wait at the end until stop
};

struct Outcome {
    Ending ending = Ending::GoesOn;
    // Time stamps of the pictures shown, in order; unchecked when absent.
    std::optional<std::vector<std::int32_t>> pictures;
    // Voice frames that reached the output; unchecked when absent.
    std::optional<int> soundFrames;
    bool pictureKept = true;  // the last picture shown stays in FrameImage
    // Presenters made: one for the run, and one more when the pictures are
    // not of the size the header gives.
    int presenters = 1;
};

struct DamageCase {
    std::string name;
    std::function<Bytes()> bytes;
    Outcome outcome;
};

void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

std::vector<std::int32_t> times(std::initializer_list<std::int32_t> list) { return list; }
std::vector<std::int32_t> videoTimes(std::size_t count) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::int32_t>(i * 40));
    return out;
}

// ---- Cuts: the small recording truncated at every object boundary and
// inside every payload. ----

struct Layout {
    struct Segment {
        std::uint64_t start = 0, videoTableEnd = 0, audioTableEnd = 0;
        std::uint32_t endTime = 0;
        std::vector<std::uint64_t> videoEnds, audioEnds;  // where each payload ends, stored order
        std::vector<std::uint64_t> videoStarts, audioStarts;
    };
    std::vector<Segment> segments;
    std::uint64_t size = 0;
};

// Where recmaker put every object of a recording without damage fields:
// the header, then per segment its header, both tables and the payloads
// in time order (video first at equal times).
Layout layoutOf(const Recording& recording) {
    Layout layout;
    std::uint64_t at = 200;
    for (const recmaker::Segment& s : recording.segments) {
        Layout::Segment seg;
        seg.start = at;
        seg.videoTableEnd = at + 48 + s.video.size() * 28;
        seg.audioTableEnd = seg.videoTableEnd + s.audio.size() * 24;
        seg.endTime = s.endTime;
        seg.videoEnds.resize(s.video.size());
        seg.videoStarts.resize(s.video.size());
        seg.audioEnds.resize(s.audio.size());
        seg.audioStarts.resize(s.audio.size());
        at = seg.audioTableEnd;
        std::size_t v = 0, a = 0;
        while (v < s.video.size() || a < s.audio.size()) {
            const bool video = a >= s.audio.size() || (v < s.video.size() && s.video[v].timeStamp <= s.audio[a].timeStamp);
            if (video) {
                seg.videoStarts[v] = at;
                at += s.video[v].payload.size();
                seg.videoEnds[v++] = at;
            } else {
                seg.audioStarts[a] = at;
                at += recording.audioFrameSize;
                seg.audioEnds[a++] = at;
            }
        }
        layout.segments.push_back(seg);
    }
    layout.size = at;
    return layout;
}

// What the player makes of the first `length` bytes of the recording.
Outcome cutOutcome(const Recording& recording, const Layout& layout, std::uint64_t length) {
    Outcome outcome;
    if (length < layout.segments[0].audioTableEnd) {
        outcome.ending = Ending::Refused;
        return outcome;
    }
    std::vector<std::int32_t> pictures;
    int sound = 0;
    for (std::size_t s = 0; s < layout.segments.size(); ++s) {
        const Layout::Segment& seg = layout.segments[s];
        if (length < seg.start + 48) break;  // the chain ends before this segment
        for (std::size_t v = 0; v < seg.videoEnds.size(); ++v)
            if (length >= seg.videoTableEnd && seg.videoEnds[v] <= length)
                pictures.push_back(static_cast<std::int32_t>(recording.segments[s].video[v].timeStamp));
        for (std::size_t a = 0; a < seg.audioEnds.size(); ++a)
            if (length >= seg.audioTableEnd && seg.audioEnds[a] <= length) ++sound;
    }
    outcome.pictures = pictures;
    outcome.soundFrames = sound;
    return outcome;
}

void addCuts(std::vector<DamageCase>& cases) {
    const Recording recording = smallRecording();
    const Layout layout = layoutOf(recording);
    std::vector<std::uint64_t> cuts = {0, 34, 68, 100, 124, 150, 172, 190, 200, 230};
    for (const Layout::Segment& seg : layout.segments) {
        for (const std::uint64_t at : {seg.start + 48, seg.start + 48 + 14, seg.videoTableEnd, seg.videoTableEnd + 12,
                                       seg.audioTableEnd})
            cuts.push_back(at);
        for (const auto* starts : {&seg.videoStarts, &seg.audioStarts}) {
            const auto* ends = starts == &seg.videoStarts ? &seg.videoEnds : &seg.audioEnds;
            for (std::size_t i = 0; i < starts->size(); ++i) {
                cuts.push_back((*starts)[i] + ((*ends)[i] - (*starts)[i]) / 2);  // inside the payload
                cuts.push_back((*ends)[i]);
            }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (const std::uint64_t length : cuts) {
        if (length >= layout.size) continue;
        cases.push_back({"cut_at_" + std::to_string(length),
                         [length] {
                             Bytes bytes = recmaker::buildRecording(smallRecording());
                             bytes.resize(length);
                             return bytes;
                         },
                         cutOutcome(recording, layout, length)});
    }
}

// ---- Damaged fields, pictures and frames. ----

Outcome refused() { return {Ending::Refused, std::nullopt, std::nullopt, true}; }

Outcome playsOn(std::vector<std::int32_t> pictures, int sound) {
    return {Ending::GoesOn, std::move(pictures), sound, true};
}

// The outcome when the header gives another picture size than the pictures have.
Outcome atTheirOwnSize(Outcome outcome) {
    outcome.presenters = 2;
    return outcome;
}

// The small recording with `damage` done to it.
std::function<Bytes()> damaged(std::function<void(Recording&)> damage) {
    return [damage] {
        Recording recording = smallRecording();
        damage(recording);
        return recmaker::buildRecording(recording);
    };
}

// An H.264 filler unit that makes an access unit exactly `total` bytes long.
void padUnitTo(Bytes& unit, std::size_t total) {
    const Bytes head = {0, 0, 1, 12};
    const std::size_t fill = total - unit.size() - head.size() - 1;
    unit.insert(unit.end(), head.begin(), head.end());
    unit.insert(unit.end(), fill, 0xFF);
    unit.push_back(0x80);
}

Recording withTone(Recording recording, std::uint32_t frameBytes, std::size_t count) {
    const std::vector<Bytes> frames = toneFrames(count, frameBytes);
    recording.audioFrameSize = frameBytes;
    for (recmaker::Segment& segment : recording.segments) segment.audio.clear();
    for (std::size_t j = 0; j < frames.size(); ++j)
        recording.segments[j < 5 ? 0 : 1].audio.push_back({frames[j], static_cast<std::uint32_t>(j * 40)});
    return recording;
}

void addDamage(std::vector<DamageCase>& cases) {
    const std::vector<std::int32_t> all = videoTimes(10);
    const std::vector<std::int32_t> firstSegment = videoTimes(5);
    const std::vector<std::int32_t> allButLast = videoTimes(9);

    cases.push_back({"whole_recording", damaged([](Recording&) {}), playsOn(all, 9)});
    // Segment 1's size takes the next header back to segment 0 when added
    // in 32 bits; the count would follow such a chain for ever.
    cases.push_back({"segment_chain_looping_back", damaged([](Recording& r) {
                         const auto layout = layoutOf(r);
                         r.segments[1].storedSize =
                             static_cast<std::uint32_t>(layout.segments[0].start - layout.segments[1].start);
                         r.storedSegmentCount = 0xFFFFFFFFu;
                     }),
                     playsOn(all, 9)});
    cases.push_back({"segment_size_pointing_past_the_end",
                     damaged([](Recording& r) { r.segments[0].storedSize = 0x7FFFFFF0u; }), playsOn(firstSegment, 5)});
    cases.push_back({"segment_size_0", damaged([](Recording& r) { r.segments[1].storedSize = 0; }),
                     playsOn(firstSegment, 5)});
    cases.push_back({"segment_count_FFFFFFFF", damaged([](Recording& r) { r.storedSegmentCount = 0xFFFFFFFFu; }),
                     playsOn(all, 9)});
    cases.push_back({"video_count_FFFFFFFF_in_segment_0",
                     damaged([](Recording& r) { r.segments[0].storedVideoCount = 0xFFFFFFFFu; }), refused()});
    cases.push_back({"video_count_FFFFFFFF_in_segment_1",
                     damaged([](Recording& r) { r.segments[1].storedVideoCount = 0xFFFFFFFFu; }),
                     playsOn(firstSegment, 5)});
    cases.push_back({"audio_count_FFFFFFFF_in_segment_1",
                     damaged([](Recording& r) { r.segments[1].storedAudioCount = 0xFFFFFFFFu; }),
                     playsOn(firstSegment, 5)});
    cases.push_back({"video_capacity_putting_the_audio_table_past_the_end_of_segment_0",
                     damaged([](Recording& r) { r.segments[0].storedVideoCapacity = 0x00FFFFFFu; }), refused()});
    // Only segment 1's sound is lost: its video table stays where it was.
    cases.push_back({"video_capacity_putting_the_audio_table_past_the_end_of_segment_1",
                     damaged([](Recording& r) { r.segments[1].storedVideoCapacity = 0x00FFFFFFu; }), playsOn(all, 5)});
    cases.push_back({"payload_position_past_the_end",
                     damaged([](Recording& r) { r.segments[1].video.back().storedPosition = 0x07000000u; }),
                     playsOn(allButLast, 9)});
    cases.push_back({"payload_position_beyond_128_MiB",
                     damaged([](Recording& r) { r.segments[1].video.back().storedPosition = 0x08000010u; }),
                     playsOn(allButLast, 9)});
    cases.push_back({"video_frame_of_65536_bytes",
                     damaged([](Recording& r) { padUnitTo(r.segments[1].video.back().payload, 65'536); }),
                     playsOn(all, 9)});
    cases.push_back({"video_frame_of_65537_bytes",
                     damaged([](Recording& r) { padUnitTo(r.segments[1].video.back().payload, 65'537); }),
                     playsOn(all, 9)});
    // Kept whole: the picture image grows to the run's picture.
    cases.push_back({"picture_of_1920x1080",
                     [] {
                         recmaker::RecordingPlan plan;
                         plan.width = 1920;
                         plan.height = 1080;
                         plan.framesPerSegment = 5;
                         return recmaker::buildRecording(recmaker::planRecording(plan, hdUnits(), toneFrames(9)));
                     },
                     playsOn(all, 9)});
    // A header whose picture size is wrong: the pictures are shown at their own size.
    cases.push_back({"picture_size_field_larger_than_the_pictures", damaged([](Recording& r) {
                         r.width = 1920;
                         r.height = 1080;
                     }),
                     atTheirOwnSize(playsOn(all, 9))});
    cases.push_back({"picture_size_field_0x0", damaged([](Recording& r) { r.width = r.height = 0; }),
                     atTheirOwnSize(playsOn(all, 9))});
    cases.push_back({"audio_frames_of_172_bytes", damaged([](Recording& r) { r = withTone(r, 172, 9); }),
                     playsOn(all, 9)});
    cases.push_back({"audio_frames_of_248_bytes_longer_than_the_buffer",
                     damaged([](Recording& r) { r = withTone(r, 248, 9); }), playsOn(all, 0)});
    // The delta of the third frame is close to 2^32 ms; the wait after it is bounded.
    cases.push_back({"time_stamps_going_backwards", damaged([](Recording& r) {
                         std::uint32_t t[] = {0, 40, 80, 20, 60, 100, 140, 180, 220, 260};
                         for (std::size_t i = 0; i < 10; ++i) r.segments[i / 5].video[i % 5].timeStamp = t[i];
                         for (std::size_t j = 3; j < r.segments[0].audio.size(); ++j)
                             r.segments[0].audio[j].timeStamp = static_cast<std::uint32_t>(j * 40 - 60);
                     }),
                     playsOn(times({0, 40, 80, 20, 60, 100, 140, 180, 220, 260}), 9)});
    // Nothing lies before the end: the video loop ends at once; the audio
    // loop plays the frame at 0 and ends at the next.
    cases.push_back({"duration_0_with_frames", damaged([](Recording& r) {
                         for (recmaker::Segment& s : r.segments) s.startTime = s.endTime = 0;
                     }),
                     {Ending::EndsByItself, std::vector<std::int32_t>{}, 1, true}});
    // The first segment's start is the origin of the time line: a recording
    // that starts an hour in plays as the same recording starting at 0.
    cases.push_back({"first_segment_starting_an_hour_from_0",
                     [] {
                         recmaker::RecordingPlan plan;
                         plan.width = 176;
                         plan.height = 144;
                         plan.framesPerSegment = 5;
                         plan.startMs = 3'600'000;
                         return recmaker::buildRecording(recmaker::planRecording(plan, smallUnits(), toneFrames(9)));
                     },
                     playsOn(all, 9)});
    cases.push_back({"pure_noise",
                     [] {
                         std::mt19937 random(12);
                         Bytes noise(64 * 1024);
                         for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
                         return noise;
                     },
                     refused()});
    cases.push_back({"noise_in_every_payload", damaged([](Recording& r) {
                         std::mt19937 random(7);
                         for (recmaker::Segment& s : r.segments) {
                             for (auto& f : s.video) std::generate(f.payload.begin(), f.payload.end(), random);
                             for (auto& f : s.audio) std::generate(f.payload.begin(), f.payload.end(), random);
                         }
                     }),
                     {Ending::GoesOn, std::nullopt, std::nullopt, true}});
}

std::vector<DamageCase> allCases() {
    std::vector<DamageCase> cases;
    addDamage(cases);
    addCuts(cases);
    return cases;
}

class DamagedPlayback : public ::testing::TestWithParam<DamageCase> {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "disk", 0);
        sound_ = scratchFile("sound.raw");
        setenv("SDL_DISKAUDIOFILE", sound_.c_str(), 1);
    }
    DamagedPlayback() { presenter.watchPosition(&context); }
    ~DamagedPlayback() override { context.closeRecording(); }

    // Waits for the outcome's end of the run, then stops it.
    void playAndStop(const std::string& path, const Outcome& outcome) {
        context.setRecordingPath(path);
        context.play();
        switch (outcome.ending) {
            case Ending::Refused:
                ASSERT_TRUE(eventually([&] { return !window.messages().empty() && audioLoop.ended >= 1; }));
                EXPECT_EQ(context.state(), PlayState::Closed) << "the state is left as it was";
                break;
            case Ending::EndsByItself:
                ASSERT_TRUE(eventually([&] {
                    return context.state() == PlayState::Stopped && audioLoop.ended >= 1;
                }));
                break;
            case Ending::GoesOn: {
                const std::size_t pictures = outcome.pictures ? outcome.pictures->size() : 0;
                ASSERT_TRUE(eventually([&] { return presenter.shownPositions().size() >= pictures; }))
                    << presenter.shownPositions().size() << " pictures";
                // The audio loop has read all it can once it waits between
                // reads that give nothing (or has ended).
                const int audioIdleFrom = clock.audioEmptyReads;
                ASSERT_TRUE(eventually([&] { return clock.audioEmptyReads >= audioIdleFrom + 10 || audioLoop.ended >= 1; }))
                    << output.soundFrames << " sound frames";
                // Out of frames, the loops wait between reads until stop.
                const int idleFrom = clock.emptyReads;
                ASSERT_TRUE(eventually([&] { return clock.emptyReads >= idleFrom + 20; }));
                // The run waits on its last picture, or has ended by itself
                // once that wait reached the duration.
                EXPECT_TRUE(context.hasVideoThread());
                const PlayState state = context.state();
                EXPECT_TRUE(state == PlayState::Playing || state == PlayState::Stopped) << static_cast<int>(state);
                break;
            }
        }
        context.stop();
        EXPECT_FALSE(context.hasVideoThread());
        EXPECT_FALSE(context.hasAudioThread());
    }

    static inline std::filesystem::path sound_;
    playback::test::RecordingWindow window;
    playback::test::RecordingPresenter presenter;
    CountingClock clock;
    CountingOutput output;
    audio::AudioOutputSink sink{output};
    playback::AudioLoop soundLoop{sink};
    WatchedAudioLoop audioLoop{soundLoop, &clock};
    playback::PlaybackContext context{window, presenter, &clock, &audioLoop};
};

TEST_P(DamagedPlayback, EndsAsDesignedWithoutCrashHangOrLeak) {
    const DamageCase& damage = GetParam();
    const Outcome& outcome = damage.outcome;
    const std::filesystem::path path = scratchFile(damage.name + ".ifv");
    writeBytes(path, damage.bytes());

    playAndStop(path.string(), outcome);
    if (HasFatalFailure()) return;

    const auto messages = window.messages();
    if (outcome.ending == Ending::Refused) {
        ASSERT_EQ(messages.size(), 1u) << "one failure, one box";
        for (const auto& message : messages) {
            EXPECT_EQ(message.caption, playback::kOpenFailureCaption);
            EXPECT_EQ(message.text, playback::openFailureText(path.string()));
        }
        EXPECT_EQ(presenter.creates(), 0);
    } else {
        EXPECT_TRUE(messages.empty()) << messages.front().text;
        EXPECT_EQ(presenter.creates(), outcome.presenters);
    }
    if (outcome.pictures) {
        EXPECT_EQ(presenter.shownPositions(), *outcome.pictures);
    }
    // Silence where no frame can be read; otherwise sound from no more than
    // the frames that can be read (a frame too late for the picture may be
    // dropped, so fewer may be heard).
    // Silence written for a hole in the stamps passes the resampler, whose
    // filter carries the end of the sound before it into the first chunk of
    // that silence: that chunk may count as one more.
    if (outcome.soundFrames) {
        EXPECT_LE(output.soundFrames.load(), *outcome.soundFrames + (*outcome.soundFrames > 0 ? 1 : 0));
    }
    if (!outcome.pictureKept) {
        EXPECT_EQ(context.frameImage().frameImageBytes(), 0) << "too large to keep";
    }
    EXPECT_EQ(presenter.creates(), presenter.releases());
    EXPECT_EQ(output.graph(), nullptr) << "the audio output is released";
    EXPECT_EQ(output.sourceFilter(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Recordings, DamagedPlayback, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

}  // namespace
}  // namespace halvera::reliability
