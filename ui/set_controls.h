// What a set of recordings adds to the player window, kept beside the
// window's designed parts: the set player and its runs, the day bar under
// the controls, the clock of the picture on show in a corner of the picture
// (for a single recording too), and the window's commands as they
// stand on a set (Prev, Next, File Info, the slider). The window asks it
// first at a few places and goes on as designed when it declines.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "container/custommp4_outline.h"
#include "playback/playback_context.h"
#include "ui/command_ids.h"
#include "ui/context_set_runs.h"
#include "ui/day_bar.h"
#include "ui/file_info_text.h"
#include "ui/set_dialogs.h"
#include "ui/set_player.h"

class QAction;
class QLabel;
class QMainWindow;
class QMenuBar;
class QSlider;
class QToolBar;

namespace halvera::ui {

// How often the clock of the picture on show is written: a tenth of a second.
inline constexpr int kClockTickMs = 100;

class SetControls : public QObject {
    Q_OBJECT

public:
    using MessageSink = std::function<void(const QString& text)>;

    SetControls(QMainWindow& window, playback::PlaybackContext& context);
    ~SetControls() override;

    // Puts the day bar under the window's controls (hidden until a set
    // opens or the user turns it on).
    void installBar();
    // A new menu bar: the list of the set's cameras goes after Next Camera
    // while a set of several cameras is open.
    void attachMenu(QMenuBar& bar);
    // Puts the clock in the bottom left corner of `picture`, over the
    // picture, where it costs the designed layout nothing.
    void attachClock(QWidget& picture);

    // Opens `paths` (recordings and folders) as one set and plays it from
    // the time `at` (as the user writes it), else from its start. False
    // with a message when nothing in them plays.
    bool openPaths(const QStringList& paths, const std::optional<QString>& at = {});
    // A single recording opens as designed: the set, if any, is forgotten.
    void forgetSet();
    bool isOpen() const { return player_.isOpen(); }
    SetPlayer& player() { return player_; }
    DayBar& dayBar() { return *dayBar_; }

    // The clock correction, for every time shown and asked for.
    void setCorrection(std::int64_t correctionMs);
    std::int64_t correction() const { return correctionMs_; }

    // Runs `command` when a set changes what it does; false leaves it to
    // the window.
    bool dispatch(Command command);
    // The position timer on a set: the slider over the whole set.
    bool followSlider(QSlider& slider);
    // A release of the slider's thumb on a set.
    bool seekSlider(QSlider& slider);
    // Full screen shows the picture alone; the day bar comes back after.
    void setFullScreen(bool fullScreen);
    // What the command line asks for: the paths of a set, a time to start
    // at, a clock correction (told at once).
    void setStart(const QStringList& setPaths, const std::optional<QString>& at,
                  const std::optional<QString>& correction);
    // Starts what the command line asked for; false when it named one
    // recording to play as designed (`singlePath`), or nothing.
    bool start(const std::string& singlePath);
    // The height the window has beside its designed parts (the day bar when shown).
    int addedHeight() const;
    // What File Info adds after its designed lines: the recording's first
    // and last pictures, and on a set the set's lines.
    std::string fileInfoAddition(const std::string& recordingPath) const;
    // The recording on show: on a set the one its run plays now, else the
    // one opened.
    std::string recordingOnShow() const;
    // On a set, File Info's designed facts of the recording on show (the
    // run holds the whole chain's); none without a set.
    std::optional<RecordingFacts> setRecordingFacts() const;
    // The clock's text now ("" with nothing on show).
    QString clockText() const;

    // Where messages go (a box owned by the window by default).
    void setMessageSink(MessageSink sink) { message_ = std::move(sink); }
    // How the user is asked (dialogs by default).
    void setQuestions(SetQuestions questions) { ask_ = std::move(questions); }

    // ---- The set menu's commands. ----
    // Asks for a folder and opens it as a set.
    void openFolder();
    // Asks for a time and shows the picture on show then (the next recorded
    // one in a gap).
    void goToTime();
    // Asks for a clock correction.
    void correctClock();
    // Shows or hides the day bar (on a single recording, its own span).
    void toggleDayBar();
    // Plays the next camera of the set at the same clock time.
    void nextCamera();
    // Plays camera `camera` of the set at the same clock time.
    void chooseCamera(std::size_t camera);
    bool dayBarShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showClock();
    // The clock's text for the picture on show; true when it changed.
    bool showClockText();
    void placeClock();
    // The cameras' items after Next Camera, as the set stands.
    void listCameras();
    // The gaps inside the recording on show, read from its index once it
    // plays (its run reads that index anyway).
    void readGapsOfRecordingOnShow();
    // The outline of the single recording on show, read once per path.
    const custommp4::RecordingOutline* singleOutline(const std::string& path) const;

    QMainWindow& window_;
    playback::PlaybackContext& context_;
    ContextSetRuns runs_;
    SetPlayer player_;
    QToolBar* barHolder_ = nullptr;
    DayBar* dayBar_ = nullptr;
    QPointer<QLabel> clock_;
    QPointer<QMenuBar> menuBar_;
    // The cameras' items, owned by the menu they stand in.
    std::vector<QPointer<QAction>> cameraItems_;
    QTimer clockTimer_;
    std::int64_t correctionMs_ = 0;
    MessageSink message_;
    SetQuestions ask_;
    bool barShownBeforeFullScreen_ = false;
    QStringList startPaths_;
    std::optional<QString> startAt_;
    // The time line of a single recording, for its day bar.
    std::unique_ptr<recording_set::SetTimeline> singleTimeline_;
    std::set<std::size_t> gapsRead_;
    mutable std::string outlinedPath_;
    mutable std::optional<custommp4::RecordingOutline> outline_;
};

}  // namespace halvera::ui
