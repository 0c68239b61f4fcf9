/*
 * Lays a set of recordings over a window that plays one. Requests are tried on the open set first;
 * without one they fall back to the playback context or are handed back with false. Opening a set
 * gathers a session, gives it to the player and points the day bar and the camera menu at it,
 * after which the player's follower moves the bar's cursor. For a single recording the clock timer
 * moves that cursor from the context's position. The bar's holder, the clock and the menu bar are
 * attached separately and checked for null, so calls made before then do no harm.
 */
#include "ui/set_controls.h"

#include <QLabel>
#include <QMainWindow>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSlider>
#include <QToolBar>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/display/picture_widget.h"
#include "recording_set/inner_gaps.h"
#include "recording_set/recorder_clock.h"
#include "recording_set/set_info_text.h"
#include "ui/menu_builder.h"
#include "ui/position_scale.h"

namespace halvera::ui {
namespace {

// "2026-12-16 " before the time of day in a clock text.
constexpr std::size_t kDateTextLength = 11;

// The line break comes before each line, so the result can be appended straight to existing text:
// {"a", "b"} gives "\r\na\r\nb", and no lines give an empty string.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\r\n" + line;
    return text;
}

}  // namespace

SetControls::SetControls(QMainWindow& window, playback::PlaybackContext& context)
    : QObject(&window), window_(window), context_(context), runs_(context), player_(runs_) {
    // The box is opened without waiting for its answer, so the caller goes on at once while the
    // message is showing. WA_DeleteOnClose frees it, as nothing here keeps a pointer to it.
    message_ = [this](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Halvera"), text, QMessageBox::Ok,
                                    &window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    ask_ = setQuestionsInDialogs();
    dayBar_ = new DayBar(&window_);
    // Each report from the set player moves the cursor and is also the moment to notice that
    // another recording has come on show, whose inner gaps may still have to be read.
    player_.setFollower([this](std::optional<std::int64_t> at) {
        dayBar_->setCursor(at);
        readGapsOfRecordingOnShow();
    });
    connect(dayBar_, &DayBar::timeChosen, this, [this](std::int64_t setMs) {
        if (player_.isOpen()) {
            player_.goTo(setMs);
        } else if (singleTimeline_ != nullptr && context_.hasVideoThread()) {
            // The run's positions count from its first segment's start.
            const std::uint32_t start = singleTimeline_->recordings().front().outline.startTime;
            // With a start of 5000, a stamp of 12000 seeks to 7000. A stamp at or before the start
            // gives 0, because the unsigned difference would wrap to a huge position. A time with
            // no place on the time line is ignored.
            if (const auto place = singleTimeline_->placeAt(setMs))
                context_.requestSeek(static_cast<std::int32_t>(place->stamp > start ? place->stamp - start : 0));
        }
    });
    clockTimer_.setInterval(kClockTickMs);
    connect(&clockTimer_, &QTimer::timeout, this, &SetControls::showClock);
    clockTimer_.start();
}

SetControls::~SetControls() = default;

void SetControls::installBar() {
    barHolder_ = new QToolBar(&window_);
    barHolder_->setMovable(false);
    barHolder_->setFloatable(false);
    // Together with the hidden toggle action below, this keeps the holder out of the main window's
    // own toolbar menu, so the bar is shown and hidden only through the code here.
    barHolder_->setContextMenuPolicy(Qt::PreventContextMenu);
    barHolder_->toggleViewAction()->setVisible(false);
    barHolder_->addWidget(dayBar_);
    window_.addToolBar(Qt::BottomToolBarArea, barHolder_);
    barHolder_->hide();
}

void SetControls::attachClock(QWidget& picture) {
    auto* label = new QLabel(&picture);
    label->setObjectName(QStringLiteral("recorderClock"));
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 150); padding: 1px 4px; }"));
    // The label lies over the picture, so clicks and drags have to pass through it to the widget
    // below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    clock_ = label;
    // The label is placed by hand and not by a layout, so it has to be moved again whenever the
    // picture changes size; the filter watches for that.
    picture.installEventFilter(this);
    // The clock follows each picture as it is drawn, besides its timer
    // (which keeps it right while no picture comes).
    if (auto* widget = qobject_cast<display::PictureWidget*>(&picture))
        widget->setPictureFollower([this] { return showClockText(); });
    showClock();
}

void SetControls::attachMenu(QMenuBar& bar) {
    menuBar_ = &bar;
    // The old items are let go without being deleted here, since they belong to the menu they
    // stood in. The list is then built afresh in the new bar.
    cameraItems_.clear();
    listCameras();
}

void SetControls::listCameras() {
    // The menu owns the items and may have taken them with it; the QPointer is null then, and
    // deleting null does nothing.
    for (const QPointer<QAction>& item : cameraItems_) delete item.data();
    cameraItems_.clear();
    const recording_set::SetSession* session = player_.session();
    if (menuBar_ == nullptr || session == nullptr || session->contents().cameras.size() < 2) return;
    QAction* next = findCommandItem(*menuBar_, Command::NextCamera);
    // The menu is found as the parent of the Next Camera item, so that item must be created with
    // its menu as parent; otherwise no cameras are listed.
    QMenu* menu = next != nullptr ? qobject_cast<QMenu*>(next->parent()) : nullptr;
    if (menu == nullptr) return;
    auto* group = new QActionGroup(menu);
    const auto& cameras = session->contents().cameras;
    for (std::size_t c = 0; c < cameras.size(); ++c) {
        QAction* item = menu->addAction(QString::fromStdString(cameras[c].camera));
        item->setCheckable(true);
        item->setChecked(c == session->camera());
        item->setActionGroup(group);
        connect(item, &QAction::triggered, this, [this, c] { chooseCamera(c); });
        cameraItems_.emplace_back(item);
    }
}

// Choosing the camera already playing changes nothing. The menu is rebuilt even when the player
// declines, so that the check mark returns to the camera the session really has.
void SetControls::chooseCamera(std::size_t camera) {
    const recording_set::SetSession* session = player_.session();
    if (session == nullptr || camera == session->camera()) return;
    if (player_.chooseCamera(camera)) {
        // The set holds indices into the time line of the camera before; for the new camera the
        // same numbers mean other recordings, so their gaps must be read again.
        gapsRead_.clear();
        dayBar_->setTimeline(&player_.session()->timeline(), correctionMs_);
    }
    listCameras();
}

// Only looks on: the event goes to the base class in any case, so the picture still handles its
// own resize.
bool SetControls::eventFilter(QObject* watched, QEvent* event) {
    if (clock_ != nullptr && watched == clock_->parent() && event->type() == QEvent::Resize) placeClock();
    return QObject::eventFilter(watched, event);
}

void SetControls::placeClock() {
    if (clock_ == nullptr) return;
    // The size has to follow the text before the move, as the label's height decides how far above
    // the bottom edge it starts.
    clock_->adjustSize();
    const QWidget* picture = clock_->parentWidget();
    // The bottom right corner is the zoomed picture's overview.
    clock_->move(0, picture->height() - clock_->height());
    clock_->raise();
}

// Nothing that plays is disturbed until the new session is known to hold a recording: an empty one
// ends in a message and false with the current run untouched. A start time that can't be read also
// brings a message, but the set still opens, from its beginning.
bool SetControls::openPaths(const QStringList& paths, const std::optional<QString>& at) {
    std::vector<std::filesystem::path> asked;
    for (const QString& path : paths) asked.emplace_back(path.toStdString());
    auto session = std::make_unique<recording_set::SetSession>(recording_set::gatherSet(asked), correctionMs_);
    if (session->empty()) {
        QString text = QStringLiteral("No recording to play in:");
        for (const QString& path : paths) text += QLatin1Char('\n') + path;
        for (const auto& left : session->contents().leftOut)
            text += QStringLiteral("\nLeft out: %1 (%2)")
                        .arg(QString::fromStdString(left.path.filename().string()),
                             QString::fromStdString(left.reason));
        message_(text);
        return false;
    }
    std::optional<std::int64_t> start;
    if (at) {
        start = session->askedTime(at->toStdString());
        if (!start) message_(QStringLiteral("Not a time: %1").arg(*at));
    }
    context_.closeRecording();
    // The session is moved into the player below and this pointer to it is null afterwards, so the
    // time line and the correction are taken first. The bar gets the time line only if the player
    // opened the session.
    const recording_set::SetTimeline* timeline = &session->timeline();
    const std::int64_t correction = session->correctionMs();
    const bool opened = player_.open(std::move(session), start);
    gapsRead_.clear();
    dayBar_->setTimeline(opened ? timeline : nullptr, correction);
    listCameras();
    if (barHolder_ != nullptr) barHolder_->setVisible(opened);
    return opened;
}

void SetControls::forgetSet() {
    if (!player_.isOpen()) return;
    player_.close();
    listCameras();
    dayBar_->setTimeline(nullptr, correctionMs_);
    if (barHolder_ != nullptr) barHolder_->hide();
}

// The value is kept here for sessions gathered later and passed on to the one now open. The clock
// is rewritten at once instead of at the next tick.
void SetControls::setCorrection(std::int64_t correctionMs) {
    correctionMs_ = correctionMs;
    if (recording_set::SetSession* session = player_.session()) session->setCorrection(correctionMs);
    dayBar_->setCorrection(correctionMs);
    showClock();
}

bool SetControls::dispatch(Command command) {
    // The set's own commands, there with or without a set open.
    static constexpr std::pair<Command, void (SetControls::*)()> kOwnCommands[] = {
        {Command::OpenFolder, &SetControls::openFolder},
        {Command::GoToTime, &SetControls::goToTime},
        {Command::ClockCorrection, &SetControls::correctClock},
        {Command::DayBar, &SetControls::toggleDayBar},
        {Command::NextCamera, &SetControls::nextCamera},
    };
    // These run before the test for an open set, because they are also the way to open one. The
    // commands further down mean something different only while a set is open.
    for (const auto& [own, run] : kOwnCommands) {
        if (own != command) continue;
        (this->*run)();
        return true;
    }
    if (!player_.isOpen()) return false;
    switch (command) {
        case Command::Prev:
        case Command::PrevButton:
            player_.previous();
            return true;
        case Command::Next:
        case Command::NextButton:
            player_.next();
            return true;
        case Command::PlayPause:
        case Command::PlayButton:
            // After the set's last recording has ended, Play starts the set again.
            if (player_.session()->playhead().current()) return false;
            // Reached only when the playhead has no current recording. The test above asks whether
            // there is an index, not whether it is nonzero, so the first recording, index 0,
            // counts as playing and is left to the window.
            player_.goTo(0);
            return true;
        case Command::Close:
            forgetSet();
            return false;  // the window closes the run as designed
        default:
            return false;
    }
}

bool SetControls::followSlider(QSlider& slider) {
    if (!player_.isOpen()) return false;
    // While the user holds the thumb its value is left alone; otherwise each timer call would pull
    // it back to the playing position before the release could be used for a seek.
    if (!slider.isSliderDown()) slider.setValue(player_.thumbFor(slider.maximum()));
    slider.setEnabled(runs_.runOnShow());
    return true;
}

bool SetControls::seekSlider(QSlider& slider) {
    if (!player_.isOpen()) return false;
    player_.seekToThumb(slider.value(), slider.maximum());
    return true;
}

// Call this once for each change: entering stores whether the bar was shown and then hides it, so
// entering twice would store "hidden" and leaving would not bring the bar back.
void SetControls::setFullScreen(bool fullScreen) {
    if (barHolder_ == nullptr) return;
    if (fullScreen) {
        barShownBeforeFullScreen_ = dayBarShown();
        barHolder_->hide();
    } else if (barShownBeforeFullScreen_) {
        barHolder_->show();
    }
}

void SetControls::setStart(const QStringList& setPaths, const std::optional<QString>& at,
                           const std::optional<QString>& correction) {
    startPaths_ = setPaths;
    startAt_ = at;
    // The correction is applied here, ahead of start(), so that the session gathered there is
    // already built with it. One that can't be parsed leaves the present correction in force.
    if (correction) {
        if (const auto parsed = recording_set::parseClockCorrection(correction->toStdString())) setCorrection(*parsed);
        else message_(QStringLiteral("Not a clock correction: %1").arg(*correction));
    }
}

// The stored request is taken out and cleared first, so a second call doesn't open it again. The
// result is true even when opening failed: the user has had the message, and the window should not
// go on to play something else.
bool SetControls::start(const std::string& singlePath) {
    const QStringList paths = startPaths_;
    const std::optional<QString> at = startAt_;
    startPaths_.clear();
    startAt_.reset();
    if (!paths.isEmpty()) {
        openPaths(paths, at);
        return true;
    }
    // A single recording asked to start at a time is a set of one.
    if (at && !singlePath.empty()) {
        openPaths({QString::fromStdString(singlePath)}, at);
        return true;
    }
    return false;
}

// isHidden() tells whether the bar itself was hidden, unlike isVisible(), which is also false
// while the window is not yet on screen. The height therefore counts before the window is first
// shown.
int SetControls::addedHeight() const {
    return barHolder_ != nullptr && !barHolder_->isHidden() ? barHolder_->sizeHint().height() : 0;
}

// A failed read is remembered like a good one, which matters because the clock asks here at every
// tick. The returned pointer is valid until a call with another path replaces the outline.
const custommp4::RecordingOutline* SetControls::singleOutline(const std::string& path) const {
    if (path != outlinedPath_) {
        outlinedPath_ = path;
        outline_ = path.empty() ? std::nullopt : custommp4::readRecordingOutline(path);
    }
    return outline_ ? &*outline_ : nullptr;
}

std::string SetControls::fileInfoAddition(const std::string& recordingPath) const {
    if (const recording_set::SetSession* session = player_.session())
        return joinLines(session->infoLines(session->playhead().current()));
    const custommp4::RecordingOutline* outline = singleOutline(recordingPath);
    if (outline == nullptr) return {};
    recording_set::SetRecording recording;
    recording.path = recordingPath;
    recording.outline = *outline;
    return joinLines(recording_set::recordingClockLines(recording, correctionMs_));
}

// On a set the path is empty when the playhead is on no recording, for example after the last one
// has ended.
std::string SetControls::recordingOnShow() const {
    const recording_set::SetSession* session = player_.session();
    if (session == nullptr) return context_.recordingPath();
    const std::optional<std::size_t> current = session->playhead().current();
    return current ? session->timeline().recordings()[*current].path.string() : std::string();
}

std::optional<RecordingFacts> SetControls::setRecordingFacts() const {
    const recording_set::SetSession* session = player_.session();
    if (session == nullptr) return std::nullopt;
    const std::optional<std::size_t> current = session->playhead().current();
    if (!current) return std::nullopt;
    const recording_set::SetRecording& recording = session->timeline().recordings()[*current];
    const custommp4::RecordingOutline& outline = recording.outline;
    return RecordingFacts{recording.path.string(), static_cast<std::int32_t>(outline.duration), outline.width,
                          outline.height, outline.audioFrames != 0};
}

// On a set the session writes the time and, if it has one, the place in parentheses. For a single
// recording the text is built from the run's position, and only while it is playing, paused or
// stepping.
QString SetControls::clockText() const {
    if (const recording_set::SetSession* session = player_.session()) {
        const std::optional<std::int64_t> at = player_.setPosition();
        if (!at) return {};
        const std::string place = session->placeTextAt(*at);
        return QString::fromStdString(session->clockTextAt(*at) + (place.empty() ? "" : "  (" + place + ")"));
    }
    const playback::PlayState state = context_.state();
    if (!context_.hasVideoThread() || (state != playback::PlayState::Playing && state != playback::PlayState::Paused &&
                                       state != playback::PlayState::Step))
        return {};
    const custommp4::RecordingOutline* outline = singleOutline(context_.recordingPath());
    if (outline == nullptr) return {};
    recording_set::SetRecording recording;
    recording.outline = *outline;
    // A negative position is raised to 0, since the cast to unsigned below would turn -1 into
    // 4294967295.
    const std::int32_t positionMs = std::max(context_.facts().positionMs, 0);
    // A recorder that kept no clock stores 0: its "1970-01-01" is no time
    // of day, so the place in the recording is shown instead.
    if (outline->creationTime == 0 && correctionMs_ == 0)
        return QString::fromStdString(recording_set::clockText(positionMs).substr(kDateTextLength) + "  (no clock)");
    // The reverse of the seek from the day bar: position 7000 in a recording that starts at 5000
    // is stamp 12000.
    const auto stamp = static_cast<std::uint32_t>(positionMs) + outline->startTime;
    return QString::fromStdString(recording_set::clockText(recording.clockAt(stamp) + correctionMs_));
}

void SetControls::openFolder() {
    if (const std::optional<QString> folder = ask_.folder(window_)) openPaths({*folder});
}

void SetControls::goToTime() {
    // Nineteen characters hold the date and the time to the second, "2026-12-16 10:20:30"; what
    // follows, such as the place in parentheses, is not offered for editing.
    const QString current = clockText().left(19);
    const std::optional<QString> asked = ask_.time(window_, current);
    if (!asked) return;
    if (const recording_set::SetSession* session = player_.session()) {
        const std::optional<std::int64_t> setMs = session->askedTime(asked->toStdString());
        if (!setMs) message_(QStringLiteral("Not a time: %1").arg(*asked));
        else if (!player_.goTo(*setMs)) message_(QStringLiteral("Nothing is recorded from %1 on.").arg(*asked));
        return;
    }
    // A single recording is a set of one for this.
    if (context_.recordingPath().empty()) return;
    const QString path = QString::fromStdString(context_.recordingPath());
    if (openPaths({path}, asked)) return;
}

// Cancelling and a text that can't be parsed both keep the old correction, but only the second
// brings a message.
void SetControls::correctClock() {
    const std::optional<QString> asked =
        ask_.correction(window_, QString::fromStdString(recording_set::clockCorrectionText(correctionMs_)));
    if (!asked) return;
    const std::optional<std::int64_t> correction = recording_set::parseClockCorrection(asked->toStdString());
    if (!correction) {
        message_(QStringLiteral("Not a clock correction: %1").arg(*asked));
        return;
    }
    setCorrection(*correction);
}

bool SetControls::dayBarShown() const { return barHolder_ != nullptr && !barHolder_->isHidden(); }

void SetControls::toggleDayBar() {
    if (barHolder_ == nullptr) return;
    const bool show = !dayBarShown();
    // The one-recording time line is built anew each time the bar is turned on, so it fits the
    // recording open now. Without a readable outline there is no span to draw and the bar stays
    // hidden.
    if (show && !player_.isOpen()) {
        // A single recording: its own span on the bar.
        const custommp4::RecordingOutline* outline = singleOutline(context_.recordingPath());
        if (outline == nullptr) return;
        recording_set::SetRecording recording;
        recording.path = context_.recordingPath();
        recording.outline = *outline;
        singleTimeline_ = std::make_unique<recording_set::SetTimeline>(std::vector{recording});
        dayBar_->setTimeline(singleTimeline_.get(), correctionMs_);
    }
    barHolder_->setVisible(show);
}

void SetControls::nextCamera() {
    const recording_set::SetSession* session = player_.session();
    if (session == nullptr || session->contents().cameras.size() < 2) return;
    // Wraps round: with three cameras, camera 2 is followed by (2 + 1) % 3 = 0. The guard above
    // also keeps the divisor from being zero.
    chooseCamera((session->camera() + 1) % session->contents().cameras.size());
}

void SetControls::readGapsOfRecordingOnShow() {
    const recording_set::SetSession* session = player_.session();
    const std::optional<std::size_t> current = session != nullptr ? session->playhead().current() : std::nullopt;
    if (!current || gapsRead_.contains(*current)) return;
    // Marked before reading, so that a recording whose gaps can't be read, or that has none, is
    // not opened again at every report from the player.
    gapsRead_.insert(*current);
    const auto gaps = recording_set::readInnerGaps(session->timeline().recordings()[*current].path);
    if (gaps && !gaps->empty()) dayBar_->setInnerGaps(*current, *gaps);
}

// Moves the bar's cursor only for a single recording, as the player's follower does it on a set. A
// stopped or closed run takes the cursor off the bar.
void SetControls::showClock() {
    if (!player_.isOpen() && singleTimeline_ != nullptr && dayBarShown()) {
        const bool onShow = context_.hasVideoThread() && context_.state() != playback::PlayState::Stopped &&
                            context_.state() != playback::PlayState::Closed;
        const std::uint32_t start = singleTimeline_->recordings().front().outline.startTime;
        const auto stamp = static_cast<std::uint32_t>(std::max(context_.facts().positionMs, 0)) + start;
        dayBar_->setCursor(onShow ? std::optional<std::int64_t>(singleTimeline_->setTimeOf(0, stamp)) : std::nullopt);
    }
    showClockText();
}

bool SetControls::showClockText() {
    if (clock_ == nullptr) return false;
    const QString text = clockText();
    // Most calls end here, as the text is compared before the label is touched. A changed text can
    // have another width, so the label is placed again after it is set.
    if (clock_->text() == text) return false;
    clock_->setText(text);
    clock_->setVisible(!text.isEmpty());
    placeClock();
    return true;
}

}  // namespace halvera::ui
