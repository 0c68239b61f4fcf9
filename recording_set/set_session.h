// An open set as the player holds it: what was gathered, the camera that
// plays and its time line, the playhead, and the clock correction, with the
// texts the window shows from them (the clock of the picture on show, its
// place in the set, File Info's lines) and the times the user asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording_set/recording_set.h"
#include "recording_set/set_playhead.h"
#include "recording_set/set_timeline.h"

namespace halvera::recording_set {

class SetSession {
public:
    // A run plays at most `longestChainMs` of the set before the next takes over.
    explicit SetSession(SetContents contents, std::int64_t correctionMs = 0,
                        std::int64_t longestChainMs = kLongestRunChainMs);

    const SetContents& contents() const { return contents_; }
    // Whether the chosen camera has anything to play.
    bool empty() const { return timeline_->empty(); }
    std::size_t camera() const { return contents_.chosenCamera; }
    // Plays camera `camera` from now on (a new time line, the playhead
    // before its start); false for one that does not exist.
    bool chooseCamera(std::size_t camera);

    const SetTimeline& timeline() const { return *timeline_; }
    SetPlayhead& playhead() { return *playhead_; }
    const SetPlayhead& playhead() const { return *playhead_; }

    std::int64_t correctionMs() const { return correctionMs_; }
    void setCorrection(std::int64_t correctionMs) { correctionMs_ = correctionMs; }

    // "2026-12-16 14:00:05.3" for set time `setMs`, corrected.
    std::string clockTextAt(std::int64_t setMs) const;
    // "recording 3 of 24" for the recording playing at `setMs`; empty in a gap.
    std::string placeTextAt(std::int64_t setMs) const;
    // The set time of a time the user gives on the corrected clock
    // ("YYYY-MM-DD HH:MM:SS", or "HH:MM:SS" on the set's first day);
    // nothing for a text that is no time.
    std::optional<std::int64_t> askedTime(std::string_view text) const;
    // File Info's lines: the recording on show, then the set.
    std::vector<std::string> infoLines(std::optional<std::size_t> recordingOnShow) const;

private:
    SetContents contents_;
    std::unique_ptr<SetTimeline> timeline_;
    std::unique_ptr<SetPlayhead> playhead_;
    std::int64_t correctionMs_ = 0;
    std::int64_t longestChainMs_;
};

}  // namespace halvera::recording_set
