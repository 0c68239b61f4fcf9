/*
 * Builds the recordings the playback tests open. Most functions here hand madeOnce a file name and
 * a lambda; the lambda reads an H.264 fixture stream, splits it into access units, adjusts units
 * or plan, and lets planRecording lay out the Recording. madeOnce runs the lambda only if the
 * named file does not exist yet, writes the result and returns its path. patternRecording instead
 * points at a file kept among the fixtures. Since the name alone decides whether a file is reused,
 * different contents need different names.
 */
#include "tests/playback/fixture_recordings.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::playback::test {
namespace {

namespace fs = std::filesystem;
using namespace halvera::recmaker;

const fs::path kFixtures = HALVERA_PLAYBACK_FIXTURES;

// Recordings made by this test program, removed when it ends.
struct MadeRecordings {
    // Held through the check, the making and the writing, so two threads asking for one name
    // cannot both write it. It is not recursive: a `make` that calls madeOnce would deadlock.
    std::mutex mutex;
    std::vector<fs::path> paths;
    ~MadeRecordings() {
        for (const fs::path& path : paths) {
            // With an error code, remove reports failure instead of throwing; an exception leaving
            // this destructor would terminate the program.
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

std::vector<AccessUnit> unitsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return splitAccessUnits(stream);
}

}  // namespace

std::vector<AccessUnit> patternUnits() { return unitsOf(kFixtures / "pattern.264"); }

std::vector<AccessUnit> bFrameUnits() { return unitsOf(kFixtures / "pattern-bframes.264"); }

std::string recordingWithGroupsOf(std::uint32_t groupSeconds, std::uint32_t seconds) {
    // Both numbers are part of the name, or a second call with other values would get the first
    // call's file.
    const std::string name = "groups-" + std::to_string(groupSeconds) + "-" + std::to_string(seconds) + ".ifv";
    return madeOnce(name, [groupSeconds, seconds] {
        const std::vector<AccessUnit> pattern = patternUnits();
        const std::size_t frames = std::size_t{seconds} * 25;
        // Must not be zero, as it is a divisor below; groupSeconds is therefore at least 1.
        const std::size_t framesPerGroup = std::size_t{groupSeconds} * 25;
        std::vector<AccessUnit> units;
        for (std::size_t n = 0; n < frames; ++n) {
            units.push_back(pattern[n % pattern.size()]);
            // Replaces only the flag, not the unit's bytes. With groupSeconds 4 the marks fall on
            // frames 0, 100, 200, and frame 50 loses its mark.
            units.back().idr = n % framesPerGroup == 0;
        }
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        return planRecording(plan, units, {});
    });
}

std::string recordingChangingSize() {
    return madeOnce("size-change.ifv", [] {
        std::vector<AccessUnit> units = patternUnits();
        // 50 frames are 2 s and also one segment, so the larger pictures begin exactly at a
        // segment boundary.
        units.resize(50);
        const std::vector<AccessUnit> larger = unitsOf(kFixtures / "pattern-d1.264");
        units.insert(units.end(), larger.begin(), larger.end());
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        return planRecording(plan, units, {});
    });
}

std::string recordingSignallingBt709FullRange() {
    return madeOnce("bt709-full.ifv", [] {
        return planRecording({}, unitsOf(kFixtures / "pattern-bt709-full.264"), {});
    });
}

std::string madeOnce(const std::string& name, const std::function<Recording()>& make) {
    // Constructed on the first call and destroyed at normal program exit, which is when the files
    // are removed.
    static MadeRecordings made;
    const std::lock_guard<std::mutex> hold(made.mutex);
    // The process id keeps test programs running at the same time from sharing or removing each
    // other's files.
    const fs::path path = fs::temp_directory_path() / ("halvera-playback-" + std::to_string(::getpid()) + "-" + name);
    if (!fs::exists(path)) {
        writeRecording(path, make());
        made.paths.push_back(path);
    }
    return path.string();
}

std::string patternRecording() { return (kFixtures / "pattern.ifv").string(); }

std::string recordingEndingAtLastFrame() {
    return madeOnce("ending.ifv", [] {
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        Recording recording = planRecording(plan, patternUnits(), {});
        // Changed after planning, so the frames and their time stamps stay as planned.
        recording.segments.back().endTime = recording.segments.back().video.back().timeStamp;
        return recording;
    });
}

std::string recordingSteppingBack() {
    return madeOnce("stepping-back.ifv", [] {
        Recording recording = planRecording(RecordingPlan{}, patternUnits(), {});
        std::vector<VideoFrame>& frames = recording.segments.front().video;
        // Frame 3 gets 20, frame 4 gets 60, and the last, frame 99, gets 3860. The segment's own
        // start and end times are left as planned.
        for (std::size_t i = 3; i < frames.size(); ++i) frames[i].timeStamp = static_cast<std::uint32_t>(20 + (i - 3) * 40);
        return recording;
    });
}

std::string recordingWithoutVideo() {
    return madeOnce("voice-only.ifv", [] {
        Recording recording;
        Segment segment;
        segment.startTime = 0;
        segment.endTime = 400;
        // Ten frames, at 0 to 360 ms; the one at 400 would lie on the segment's end.
        for (std::uint32_t t = 0; t < 400; t += 40) segment.audio.push_back({std::vector<std::uint8_t>(168, 0), t});
        recording.segments.push_back(segment);
        return recording;
    });
}

std::string recordingStartingLate() {
    return madeOnce("late.ifv", [] {
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        plan.startMs = kLateOriginMs;
        return planRecording(plan, patternUnits(), {});
    });
}

std::string recordingStartingBetweenKeyFrames() {
    return madeOnce("between-key-frames.ifv", [] {
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        plan.skippedVideoFrames = kSkippedFrames;
        return planRecording(plan, patternUnits(), {});
    });
}

std::string recordingWithBFrames() {
    return madeOnce("b-frames.ifv", [] {
        RecordingPlan plan;
        plan.framesPerSegment = 50;
        return planRecording(plan, bFrameUnits(), {});
    });
}

// Runs `done` on the calling thread and before looking at the time, so a condition that already
// holds succeeds even with a zero limit. The limit is checked only between calls: a slow `done`
// can overrun it.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace halvera::playback::test
