/*
 * Builds the lines of text that describe one recording or a whole set, in the order they are to be
 * shown. Recording times and the time line are on the uncorrected clock, so the correction is
 * added where a clock time becomes text; durations go without it, since it cancels out. The set's
 * times and gaps come from the time line, its camera names and left-out files from the gathered
 * contents, so both must be of the same chosen camera.
 */
#include "recording_set/set_info_text.h"

#include "recording_set/recorder_clock.h"

namespace halvera::recording_set {
namespace {

// SetSession::infoLines finds this line by its first words, "Clock correction", to drop a repeat;
// a new wording here needs the same change there.
std::string correctionLine(std::int64_t correctionMs) {
    return "Clock correction: " + clockCorrectionText(correctionMs) + " (applied to every time shown)";
}

std::string countOf(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> recordingClockLines(const SetRecording& recording, std::int64_t correctionMs) {
    std::vector<std::string> lines = {
        "First picture: " + clockText(recording.firstPictureClock() + correctionMs),
        "Last picture: " + clockText(recording.lastPictureClock() + correctionMs),
    };
    if (correctionMs != 0) lines.push_back(correctionLine(correctionMs));
    return lines;
}

std::vector<std::string> setInfoLines(const SetTimeline& timeline, const SetContents& contents,
                                      std::int64_t correctionMs) {
    std::vector<std::string> lines;
    // The index means nothing without cameras, so the empty case is tested before it is used.
    const std::string camera =
        contents.cameras.empty() ? std::string() : contents.cameras[contents.chosenCamera].camera;
    lines.push_back("Set: camera \"" + camera + "\", " +
                    countOf(timeline.recordings().size(), "recording", "recordings") +
                    (contents.cameras.size() > 1 ? ", " + countOf(contents.cameras.size(), "camera", "cameras") +
                                                       " in all"
                                                 : std::string()));
    // From here on a last span is needed, which an empty time line does not have.
    if (timeline.empty()) return lines;
    // Taken through the last span, not the end of the recordings list, because the last recording
    // listed may be an overlapped one that is not played.
    const SetRecording& last = timeline.recordings()[timeline.spans().back().recording];
    lines.push_back("Set begins: " + clockText(timeline.originClockMs() + correctionMs));
    // The end comes from the recording's duration and can be later than its last picture, so both
    // are given.
    lines.push_back("Set ends: " + clockText(timeline.clockOf(timeline.lengthMs()) + correctionMs) +
                    " (last picture " + clockText(last.lastPictureClock() + correctionMs) + ")");
    const std::vector<SetGap> gaps = timeline.gaps();
    std::int64_t missing = 0;
    for (const SetGap& gap : gaps) missing += gap.lengthMs();
    // Gaps of 60000 and 120000 ms in a set of 3600000 leave 3420000 as recorded. Breaks too short
    // for gaps() to report count as recorded.
    lines.push_back("Recorded: " + durationText(timeline.lengthMs() - missing) + " of " +
                    durationText(timeline.lengthMs()) + ", " + countOf(gaps.size(), "gap", "gaps") +
                    (gaps.empty() ? std::string() : " (" + durationText(missing) + ")"));
    for (std::size_t g = 0; g < gaps.size() && g < kListedGaps; ++g)
        lines.push_back("  gap " + clockText(timeline.clockOf(gaps[g].fromMs) + correctionMs) + " to " +
                        clockText(timeline.clockOf(gaps[g].toMs) + correctionMs) + " (" +
                        durationText(gaps[g].lengthMs()) + ")");
    // With 15 gaps, 12 are listed and this line says "and 3 more".
    if (gaps.size() > kListedGaps) lines.push_back("  and " + std::to_string(gaps.size() - kListedGaps) + " more");
    for (std::size_t r : timeline.overlapped())
        lines.push_back("Not played, inside an earlier recording: " +
                        timeline.recordings()[r].path.filename().string());
    for (const LeftOutFile& file : contents.leftOut)
        lines.push_back("Left out: " + file.path.filename().string() + " (" + file.reason + ")");
    if (correctionMs != 0) lines.push_back(correctionLine(correctionMs));
    return lines;
}

}  // namespace halvera::recording_set
