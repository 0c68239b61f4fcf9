/*
 * Holds the gathered set together with the time line and playhead made from its chosen camera, and
 * words their times for the window. Choosing a camera rebuilds both, so references taken from
 * timeline() or playhead() before that no longer hold. The correction is kept apart from them: it
 * is added to clock times going out and taken off times the user gives, so changing it rebuilds
 * nothing.
 */
#include "recording_set/set_session.h"

#include "recording_set/recorder_clock.h"
#include "recording_set/set_info_text.h"

namespace halvera::recording_set {
namespace {

std::vector<SetRecording> recordingsOf(const SetContents& contents) {
    // Covers a set without cameras too, where index 0 is already out of range; the time line is
    // then empty.
    if (contents.chosenCamera >= contents.cameras.size()) return {};
    return contents.cameras[contents.chosenCamera].recordings;
}

}  // namespace

// Members are initialised in the order they are declared: the time line is built from contents_,
// not the moved-from argument, and the playhead then refers to the finished time line.
SetSession::SetSession(SetContents contents, std::int64_t correctionMs, std::int64_t longestChainMs)
    : contents_(std::move(contents)),
      timeline_(std::make_unique<SetTimeline>(recordingsOf(contents_))),
      playhead_(std::make_unique<SetPlayhead>(*timeline_, longestChainMs)),
      correctionMs_(correctionMs),
      longestChainMs_(longestChainMs) {}

bool SetSession::chooseCamera(std::size_t camera) {
    if (camera >= contents_.cameras.size()) return false;
    contents_.chosenCamera = camera;
    // The playhead refers to the time line: it goes first.
    playhead_.reset();
    timeline_ = std::make_unique<SetTimeline>(recordingsOf(contents_));
    playhead_ = std::make_unique<SetPlayhead>(*timeline_, longestChainMs_);
    return true;
}

std::string SetSession::clockTextAt(std::int64_t setMs) const {
    return clockText(timeline_->clockOf(setMs) + correctionMs_);
}

std::string SetSession::placeTextAt(std::int64_t setMs) const {
    const std::optional<std::size_t> span = timeline_->spanAt(setMs);
    if (!span) return {};
    // Numbers count from one in first picture order and include recordings that are not played, as
    // does the total.
    return "recording " + std::to_string(timeline_->spans()[*span].recording + 1) + " of " +
           std::to_string(timeline_->recordings().size());
}

std::optional<std::int64_t> SetSession::askedTime(std::string_view text) const {
    // The correction goes in before the day is taken, as it can carry the start over midnight:
    // 23:59:50 corrected by 20 seconds falls on the next day.
    const std::int64_t firstDay = startOfDay(timeline_->originClockMs() + correctionMs_);
    const std::optional<std::int64_t> clock = parseClockTime(text, firstDay);
    if (!clock) return std::nullopt;
    // The origin is uncorrected, so the correction comes off again. The result is not held within
    // the set: it can be negative or past the end, which SetPlayhead::goTo deals with.
    return timeline_->setTimeOfClock(*clock - correctionMs_);
}

std::vector<std::string> SetSession::infoLines(std::optional<std::size_t> recordingOnShow) const {
    std::vector<std::string> lines;
    if (recordingOnShow && *recordingOnShow < timeline_->recordings().size()) {
        const SetRecording& recording = timeline_->recordings()[*recordingOnShow];
        lines.push_back("Recording: " + recording.path.filename().string());
        // The correction is said once, with the set.
        for (std::string& line : recordingClockLines(recording, correctionMs_))
            if (line.rfind("Clock correction", 0) != 0) lines.push_back(std::move(line));
    }
    for (std::string& line : setInfoLines(*timeline_, contents_, correctionMs_)) lines.push_back(std::move(line));
    return lines;
}

}  // namespace halvera::recording_set
