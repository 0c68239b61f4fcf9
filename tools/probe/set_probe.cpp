#include "tools/probe/set_probe.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "recording_set/camera_name.h"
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

// What is read of a folder's files before its set is gathered: the files
// of the camera the set will play, probed in full, their outlines told from
// the probes; of the other cameras' files only the outlines. Side by side.
struct FolderReadings {
    std::unordered_map<std::string, std::size_t> indexOf;  // by path
    std::vector<std::optional<ProbeReport>> reports;
    std::vector<std::optional<custommp4::RecordingOutline>> outlines;
};

FolderReadings readFolder(const std::string& folder) {
    std::vector<std::string> paths, cameras;
    for (const auto& file : recording_set::recordingFilesIn(folder)) {
        paths.push_back(file.string());
        cameras.push_back(recording_set::cameraOf(file.filename().string()));
    }
    FolderReadings read;
    read.reports.resize(paths.size());
    read.outlines.resize(paths.size());
    if (paths.empty()) return read;
    for (std::size_t i = 0; i < paths.size(); ++i) read.indexOf.emplace(paths[i], i);
    // The set plays the first camera in name order, unless none of its
    // files is a recording with pictures.
    const std::string played = *std::min_element(cameras.begin(), cameras.end());
    sideBySide(paths.size(), [&](std::size_t i) {
        if (cameras[i] == played) {
            read.reports[i] = probeRecording(paths[i]);
            read.outlines[i] = read.reports[i]->outline;
        }
        // The outline is read where a probe could not give it: a recording
        // it cannot open, or whose end records it cannot read.
        if (!read.outlines[i]) read.outlines[i] = quietOutline(paths[i]);
    });
    return read;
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
    // Each file of the played camera is opened once, for its probe.
    FolderReadings read = readFolder(folder);
    const auto outlineOf = [&read](const std::string& path) {
        const auto found = read.indexOf.find(path);
        // A file that came after the folder was listed is read now.
        return found != read.indexOf.end() ? read.outlines[found->second] : quietOutline(path);
    };

    SetProbe set;
    set.folder = folder;
    set.contents = recording_set::gatherSet({std::filesystem::path(folder)}, outlineOf);
    if (!set.contents.cameras.empty())
        set.timeline = recording_set::SetTimeline(set.contents.cameras[set.contents.chosenCamera].recordings);

    // Every recording of the set and every file left out is probed in full:
    // those not probed yet (files left out of other cameras, or all of the
    // camera played when the first had no pictures) are probed now.
    std::vector<std::string> wanted;
    for (const auto& recording : set.timeline.recordings()) wanted.push_back(recording.path.string());
    for (const auto& file : set.contents.leftOut) wanted.push_back(file.path.string());
    std::vector<std::optional<ProbeReport>*> held(wanted.size(), nullptr);
    std::vector<std::string> missing;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        const auto found = read.indexOf.find(wanted[w]);
        if (found != read.indexOf.end() && read.reports[found->second]) held[w] = &read.reports[found->second];
        else missing.push_back(wanted[w]);
    }
    std::vector<ProbeReport> probedNow = probeRecordings(missing);
    auto next = probedNow.begin();
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        ProbeReport report = held[w] != nullptr ? std::move(**held[w]) : std::move(*next++);
        if (w < set.timeline.recordings().size()) set.reports.push_back(std::move(report));
        else set.leftOutReports.push_back(std::move(report));
    }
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
