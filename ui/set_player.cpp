/*
 * Turns set times into run times and back. goTo() asks the session's playhead where a set time is
 * played, then seeks the run or starts a chain through SetRunControl; next, previous, the slider
 * and a camera change all go through it. While a set is open the timer calls tick(), which starts
 * the following chain when a run has ended and passes the set time to the follower.
 */
#include "ui/set_player.h"

#include <algorithm>
#include <vector>

namespace halvera::ui {
namespace {

// The recordings of `chain` as playback plays them.
std::vector<playback::ChainLink> linksOf(const recording_set::SetRunChain& chain,
                                         const recording_set::SetTimeline& timeline) {
    std::vector<playback::ChainLink> links;
    links.reserve(chain.parts().size());
    for (const recording_set::ChainPart& part : chain.parts()) {
        // part.recording is an index, so the chain must come from this same timeline.
        const recording_set::SetRecording& recording = timeline.recordings()[part.recording];
        links.push_back({recording.path.string(), part.fromStamp, part.toStamp,
                         static_cast<std::uint32_t>(part.runFromMs), recording.outline.audioFrames != 0});
    }
    return links;
}

}  // namespace

SetPlayer::SetPlayer(SetRunControl& runs, QObject* parent) : QObject(parent), runs_(runs) {
    timer_.setInterval(kSetPlayerTickMs);
    connect(&timer_, &QTimer::timeout, this, &SetPlayer::tick);
}

bool SetPlayer::open(std::unique_ptr<recording_set::SetSession> session, std::optional<std::int64_t> setMs) {
    session_ = std::move(session);
    lastShown_.reset();
    if (session_ == nullptr || session_->empty()) {
        close();
        return false;
    }
    timer_.start();
    return goTo(setMs.value_or(0));
}

void SetPlayer::close() {
    timer_.stop();
    session_.reset();
    lastShown_.reset();
    // With the timer stopped no tick will follow, so the follower is told here that nothing shows.
    if (follow_) follow_(std::nullopt);
}

bool SetPlayer::goTo(std::int64_t setMs) {
    if (!session_) return false;
    const std::optional<recording_set::SetRunPlace> at = session_->playhead().goTo(setMs);
    if (!at) return false;
    // Even within the same chain a seek needs a run on show; after the run has ended the chain is
    // started again.
    if (!at->newChain && runs_.runOnShow()) runs_.seekRun(at->runMs);
    else startChain(*at);
    lastShown_ = at->place.setMs;
    return true;
}

void SetPlayer::startChain(const recording_set::SetRunPlace& at) {
    // Cleared for each new run, or tick() would take a run that never showed a picture for one
    // that played through.
    runWasOnShow_ = false;
    runs_.startChain(linksOf(*session_->playhead().chain(), session_->timeline()), at.runMs);
}

bool SetPlayer::next() {
    const std::optional<std::int64_t> at = setPosition();
    if (!at) return false;
    const std::optional<std::int64_t> start = session_->timeline().nextStart(*at);
    return start && goTo(*start);
}

bool SetPlayer::previous() {
    const std::optional<std::int64_t> at = setPosition();
    if (!at) return false;
    return goTo(session_->timeline().previousStart(*at).value_or(0));
}

bool SetPlayer::chooseCamera(std::size_t camera) {
    if (!session_) return false;
    const std::optional<std::int64_t> at = setPosition();
    // The clock time is read before the switch and turned back into a set time afterwards, each
    // time with the timeline then in force.
    const std::int64_t clock = session_->timeline().clockOf(at.value_or(0));
    if (!session_->chooseCamera(camera) || session_->empty()) return false;
    // The old camera's set time must not be reported if the move below fails.
    lastShown_.reset();
    return goTo(session_->timeline().setTimeOfClock(clock));
}

std::optional<std::int64_t> SetPlayer::setPosition() const {
    if (!session_ || session_->playhead().chain() == nullptr) return std::nullopt;
    if (!runs_.runOnShow()) return lastShown_;
    return session_->playhead().setTimeOf(runs_.runPosition());
}

int SetPlayer::thumbFor(int maximum) const {
    const std::optional<std::int64_t> at = setPosition();
    if (!at || session_->timeline().lengthMs() <= 0) return 0;
    // Multiplied before dividing to keep the fraction: 30000 ms of 120000 with a maximum of 1000
    // gives 250, where dividing first would give 0.
    return static_cast<int>(std::clamp<std::int64_t>(*at * maximum / session_->timeline().lengthMs(), 0, maximum));
}

void SetPlayer::seekToThumb(int thumb, int maximum) {
    if (!session_ || maximum <= 0) return;
    goTo(session_->timeline().lengthMs() * std::clamp(thumb, 0, maximum) / maximum);
}

void SetPlayer::tick() {
    if (!session_) return;
    runs_.poll();
    if (session_->playhead().chain() != nullptr && runs_.runEnded()) {
        // A chain is cut only where it would grow too long: the next goes on
        // from there. A run that never showed a picture could not play its
        // first recording (the window has said why): the set goes on after it.
        recording_set::SetPlayhead& playhead = session_->playhead();
        const std::optional<recording_set::SetRunPlace> next =
            runWasOnShow_ ? playhead.advance() : playhead.passOverFirst();
        // With nothing further to play lastShown_ stays, so the follower keeps getting the last
        // time seen once no run is on show.
        if (next) {
            startChain(*next);
            lastShown_ = next->place.setMs;
        }
    }
    if (runs_.runOnShow()) {
        runWasOnShow_ = true;
        // The playhead follows the run before setPosition() asks it for the set time.
        session_->playhead().follow(runs_.runPosition());
    }
    const std::optional<std::int64_t> at = setPosition();
    if (at && runs_.runOnShow()) lastShown_ = at;
    if (follow_) follow_(at);
}

}  // namespace halvera::ui
