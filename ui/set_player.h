// Plays a set of recordings as one time line above the engine: a run plays
// a chain of the set's recordings one after another (a gap is not waited
// out), started at the time asked for; a time the chain plays is a seek in
// its run, any other starts the chain from that recording on. Prev and Next go to recordings' starts, the slider spans the whole
// set, a camera can be switched at the same clock time, and the clock, the
// place in the set and the day bar follow the picture on show.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recording_set/set_session.h"
#include "ui/set_run_control.h"

namespace halvera::ui {

// How often the player looks at the run: often enough that the next
// recording follows at once and the clock shows tenths.
inline constexpr int kSetPlayerTickMs = 40;

class SetPlayer : public QObject {
    Q_OBJECT

public:
    explicit SetPlayer(SetRunControl& runs, QObject* parent = nullptr);

    // Plays `session` from set time `setMs` (its start when none); false
    // when its chosen camera has nothing to play.
    bool open(std::unique_ptr<recording_set::SetSession> session, std::optional<std::int64_t> setMs = {});
    // Forgets the set (the runs are the window's to end).
    void close();
    bool isOpen() const { return session_ != nullptr; }
    const recording_set::SetSession* session() const { return session_.get(); }
    recording_set::SetSession* session() { return session_.get(); }

    // Shows the picture on show at set time `setMs`, or the next recorded
    // one when it falls in a gap; false past the end.
    bool goTo(std::int64_t setMs);
    // To the start of the next recording, or of the one on show (the one
    // before when it has just begun).
    bool next();
    bool previous();
    // Plays camera `camera` at the clock time on show.
    bool chooseCamera(std::size_t camera);

    // The set time of the picture on show; none with no set or no run.
    std::optional<std::int64_t> setPosition() const;
    // The slider over the whole set, 0 to `maximum`.
    int thumbFor(int maximum) const;
    void seekToThumb(int thumb, int maximum);

    // Looks at the run once: hands over to the next recording when it has
    // ended, and tells the followers where the picture stands. Also run by
    // the player's own timer while a set is open.
    void tick();

    // Told of the set time on show at every tick (none when nothing shows).
    void setFollower(std::function<void(std::optional<std::int64_t>)> follower) { follow_ = std::move(follower); }

private:
    void startChain(const recording_set::SetRunPlace& at);

    SetRunControl& runs_;
    std::unique_ptr<recording_set::SetSession> session_;
    QTimer timer_;
    std::function<void(std::optional<std::int64_t>)> follow_;
    // The set time last on show, for when a run is being replaced.
    std::optional<std::int64_t> lastShown_;
    // The run started last has been seen playing or paused.
    bool runWasOnShow_ = false;
};

}  // namespace halvera::ui
