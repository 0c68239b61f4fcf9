// What halvera-probe says of a folder: the set of the first camera in it
// (in name order), each recording's first and last pictures on the
// recorder's clock as stored, the gaps between the recordings, and what is
// damaged, with every recording also probed in full.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recording_set/recording_set.h"
#include "recording_set/set_timeline.h"
#include "tools/probe/recording_probe.h"

namespace halvera::tools {

struct SetProbe {
    std::string folder;
    recording_set::SetContents contents;
    // The camera taken; empty when no recording lies in the folder.
    recording_set::SetTimeline timeline;
    // Of timeline.recordings(), in that order.
    std::vector<ProbeReport> reports;
    // Of contents.leftOut, in that order.
    std::vector<ProbeReport> leftOutReports;

    const std::string& camera() const;
    // The worst over every file probed: 0 sound, 1 damaged but opens,
    // 2 one cannot be opened or no recording lies in the folder.
    int exitStatus() const;
};

SetProbe probeSet(const std::string& folder);

// Of each of the timeline's recordings, whether it has a span (is played),
// found in one pass over the spans.
std::vector<bool> playedRecordings(const recording_set::SetTimeline& timeline);

// The text form: the set, a line per recording, the gaps, the files left
// out; its times of day corrected by `correctionMs` (and saying so when
// that is not 0).
std::string setTextReport(const SetProbe& set, std::int64_t correctionMs = 0);

// The documented JSON shape: every recording probed, those of the sets
// included, and the sets, with every time of day corrected by `correctionMs`.
std::string jsonReport(const std::vector<ProbeReport>& reports, const std::vector<SetProbe>& sets,
                       std::int64_t correctionMs = 0);
// The same handed to `write` piece by piece (a recording's or a set's at a
// time), so that a month's document is never held whole.
using JsonWriter = std::function<void(std::string_view piece)>;
void writeJsonReport(const JsonWriter& write, const std::vector<ProbeReport>& reports,
                     const std::vector<SetProbe>& sets, std::int64_t correctionMs);

}  // namespace halvera::tools
