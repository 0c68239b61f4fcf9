#include "tools/probe/set_probe.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "recording_set/recorder_clock.h"
#include "recording_set/recording_folder.h"
#include "tools/common/set_input.h"
#include "tools/probe/probe_many.h"

namespace halvera::tools {
namespace {

using recording_set::clockText;
using recording_set::durationText;

std::string countOf(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// "sound", or "damaged: " and the problems, or "unreadable: " and why.
std::string stateText(const ProbeReport& report) {
    if (report.problems.empty()) return report.statusName();
    std::string text = std::string(report.statusName()) + ": ";
    for (std::size_t i = 0; i < report.problems.size(); ++i) text += (i ? "; " : "") + report.problems[i].message;
    return text;
}

}  // namespace

const std::string& SetProbe::camera() const {
    static const std::string none;
    return contents.cameras.empty() ? none : contents.cameras[contents.chosenCamera].camera;
}

int SetProbe::exitStatus() const {
    int status = timeline.empty() ? 2 : 0;
    for (const ProbeReport& report : reports) status = std::max(status, report.exitStatus());
    for (const ProbeReport& report : leftOutReports) status = std::max(status, report.exitStatus());
    return status;
}

SetProbe probeSet(const std::string& folder) {
    // Each file is opened once: the folder's files are probed in full
    // (side by side), and the set is gathered from outlines told from the
    // probes. Only where a probe could not give the outline (a recording it
    // cannot open, or whose end records it cannot read) is the outline read
    // as well; a file that came after the folder was listed is probed then.
    std::vector<std::string> paths;
    for (const auto& file : recording_set::recordingFilesIn(folder)) paths.push_back(file.string());
    std::vector<ProbeReport> reports = probeRecordings(paths);
    std::unordered_map<std::string, ProbeReport> probed;
    for (std::size_t i = 0; i < paths.size(); ++i) probed.emplace(paths[i], std::move(reports[i]));
    const auto outlineOf = [&probed](const std::string& path) -> std::optional<custommp4::RecordingOutline> {
        auto found = probed.find(path);
        if (found == probed.end()) found = probed.emplace(path, probeRecording(path)).first;
        return found->second.outline ? found->second.outline : quietOutline(path);
    };
    const auto take = [&probed](const std::filesystem::path& path) {
        const auto found = probed.find(path.string());
        return found != probed.end() ? std::move(found->second) : probeRecording(path.string());
    };

    SetProbe set;
    set.folder = folder;
    set.contents = recording_set::gatherSet({std::filesystem::path(folder)}, outlineOf);
    if (!set.contents.cameras.empty())
        set.timeline = recording_set::SetTimeline(set.contents.cameras[set.contents.chosenCamera].recordings);
    for (const auto& recording : set.timeline.recordings()) set.reports.push_back(take(recording.path));
    for (const auto& file : set.contents.leftOut) set.leftOutReports.push_back(take(file.path));
    return set;
}

std::vector<bool> playedRecordings(const recording_set::SetTimeline& timeline) {
    std::vector<bool> played(timeline.recordings().size(), false);
    for (const auto& span : timeline.spans()) played[span.recording] = true;
    return played;
}

std::string setTextReport(const SetProbe& set, std::int64_t correctionMs) {
    const auto& timeline = set.timeline;
    const auto& contents = set.contents;
    // A time on the recorder's clock as it is shown: corrected.
    const auto shown = [correctionMs](std::int64_t clockMs) { return clockText(clockMs + correctionMs); };
    std::string out = set.folder + ": ";
    if (timeline.empty()) {
        out += "no recording lies in it\n";
    } else {
        out += "set of camera " + set.camera() + ", " +
               countOf(timeline.recordings().size(), "recording", "recordings");
        if (contents.cameras.size() > 1) {
            out += " (also in it:";
            for (std::size_t i = 0; i < contents.cameras.size(); ++i)
                if (i != contents.chosenCamera) out += " " + contents.cameras[i].camera;
            out += ")";
        }
        const std::vector<recording_set::SetGap> gaps = timeline.gaps();
        std::int64_t missing = 0;
        for (const auto& gap : gaps) missing += gap.lengthMs();
        const auto& last = timeline.recordings()[timeline.spans().back().recording];
        out += "\n";
        if (correctionMs != 0) out += "  times of day   " + correctedClockText(correctionMs) + "\n";
        out += "  first picture  " + shown(timeline.originClockMs()) + "\n  last picture   " +
               shown(last.lastPictureClock()) + "\n  recorded       " +
               durationText(timeline.lengthMs() - missing) + " of " + durationText(timeline.lengthMs()) + ", " +
               countOf(gaps.size(), "gap", "gaps") + "\n  recordings\n";
        const std::vector<bool> played = playedRecordings(timeline);
        for (std::size_t r = 0; r < timeline.recordings().size(); ++r) {
            const auto& recording = timeline.recordings()[r];
            out += "    " + recording.path.filename().string() + "  " + shown(recording.firstPictureClock()) +
                   " to " + shown(recording.lastPictureClock()) + "  " + stateText(set.reports[r]);
            if (!played[r]) out += " (not played: it lies inside an earlier recording)";
            out += "\n";
        }
        if (!gaps.empty()) out += "  gaps between recordings\n";
        for (const auto& gap : gaps)
            out += "    " + shown(timeline.clockOf(gap.fromMs)) + " to " + shown(timeline.clockOf(gap.toMs)) +
                   " (" + durationText((gap.lengthMs() + 500) / 1000 * 1000) + ")\n";
    }
    for (std::size_t i = 0; i < contents.leftOut.size(); ++i)
        out += "  left out: " + contents.leftOut[i].path.filename().string() + " (" + contents.leftOut[i].reason +
               "): " + stateText(set.leftOutReports[i]) + "\n";
    return out;
}

}  // namespace halvera::tools
