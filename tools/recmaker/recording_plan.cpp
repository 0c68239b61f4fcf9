/*
 * Gives every frame its time stamp and its segment. Times follow from frame numbers alone, so
 * leaving out frames does not move the ones that remain. Segments are laid out over the video
 * first, and each audio frame then goes to a segment by comparing its time with the segment ends.
 */
#include "tools/recmaker/recording_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/voice/voice_codec.h"

namespace halvera::recmaker {
namespace {

// The first video frame of each segment: 0, every break, and every
// framesPerSegment frames after each of them.
std::vector<std::size_t> segmentStarts(const RecordingPlan& plan, std::size_t videoFrames) {
    // Frame 0 is present even without video, so there is at least one segment, which the placing
    // of audio relies on.
    std::vector<std::size_t> breaks{0};
    for (const std::uint32_t at : plan.segmentBreaks)
        if (at < videoFrames) breaks.push_back(at);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    if (plan.framesPerSegment == 0) return breaks;
    std::vector<std::size_t> starts;
    for (std::size_t b = 0; b < breaks.size(); ++b) {
        const std::size_t until = b + 1 < breaks.size() ? breaks[b + 1] : videoFrames;
        std::size_t at = breaks[b];
        // Runs at least once, so each break yields a start. With 250 frames, a break at 100 and 60
        // frames per segment, the starts are 0, 60, 100, 160 and 220.
        do {
            starts.push_back(at);
            at += plan.framesPerSegment;
        } while (at < until);
    }
    return starts;
}

}  // namespace

Recording planRecording(const RecordingPlan& plan, const std::vector<AccessUnit>& video,
                        const std::vector<std::vector<std::uint8_t>>& audio) {
    const auto withGap = [&](std::uint32_t t) { return plan.gapMs != 0 && t >= plan.gapAtMs ? t + plan.gapMs : t; };
    const auto videoTime = [&](std::size_t i) {
        // Rounds from the frame number each time, so errors do not add up: at 30 frames per second
        // the offsets are 0, 33, 67 and 100.
        return withGap(plan.startMs + static_cast<std::uint32_t>(std::llround(1000.0 * double(i) / plan.framesPerSecond)));
    };
    const std::uint64_t samples = VOICE_SamplesPerFrame(plan.audioFrameSize);
    const auto audioTime = [&](std::size_t j) {
        // At 8000 Hz eight samples last one millisecond; dividing after the multiplication keeps
        // fractions from accumulating.
        return withGap(plan.startMs + static_cast<std::uint32_t>(std::uint64_t{j} * samples / 8));
    };
    const auto inHole = [&](std::size_t j) {
        return std::any_of(plan.audioHoles.begin(), plan.audioHoles.end(),
                           [j](const AudioHole& hole) { return j >= hole.first && j - hole.first < hole.count; });
    };
    const std::size_t firstVideo = std::min<std::size_t>(plan.skippedVideoFrames, video.size());

    Recording recording;
    recording.width = plan.width;
    recording.height = plan.height;
    recording.frameRate = static_cast<float>(plan.framesPerSecond);
    recording.audioFrameSize = plan.audioFrameSize;
    recording.creationTime = plan.creationTime;

    const std::vector<std::size_t> starts = segmentStarts(plan, video.size());
    const std::size_t segmentCount = starts.size();
    const std::uint32_t videoEnd = videoTime(video.size());
    const std::uint32_t audioEnd = audioTime(audio.size());
    const std::uint32_t end = std::max(videoEnd, audioEnd);

    for (std::size_t s = 0; s < segmentCount; ++s) {
        Segment segment;
        const std::size_t next = s + 1 == segmentCount ? video.size() : starts[s + 1];
        segment.startTime = s == 0 ? plan.startMs : videoTime(starts[s]);
        segment.endTime = s + 1 == segmentCount ? end : videoTime(next);
        // A segment lying wholly before the first kept frame stays, with its times but no video.
        for (std::size_t i = std::max(starts[s], firstVideo); i < next; ++i)
            segment.video.push_back({video[i].bytes, videoTime(i), static_cast<std::uint8_t>(video[i].idr ? 5 : 1), {}});
        recording.segments.push_back(std::move(segment));
    }
    for (std::size_t j = 0; j < audio.size(); ++j) {
        if (inHole(j)) continue;
        const std::uint32_t t = audioTime(j);
        // A frame stamped exactly at a segment's end belongs to a later one.
        auto segment = std::find_if(recording.segments.begin(), recording.segments.end(),
                                    [t](const Segment& s) { return t < s.endTime; });
        // A time that lies before no segment's end goes to the last segment.
        if (segment == recording.segments.end()) segment = recording.segments.end() - 1;
        segment->audio.push_back({audio[j], t});
    }
    return recording;
}

}  // namespace halvera::recmaker
