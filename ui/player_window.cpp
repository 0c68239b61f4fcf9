#include "ui/player_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QScreen>
#include <QStyle>
#include <QFileInfo>
#include <QUrl>
#include <QWindow>

#include "playback/playback_texts.h"
#include "ui/about_box.h"
#include "ui/set_dialogs.h"
#include "ui/caption_font.h"
#include "ui/file_info_text.h"
#include "ui/menu_builder.h"
#include "ui/position_scale.h"
#include "ui/resource_images.h"
#include "ui/ui_texts.h"
#include "ui/window_fit.h"
#include "ui/window_sizing.h"
#include "ui/window_template.h"

namespace halvera::ui {
namespace {

using playback::PlayState;

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Playback takes the path as bytes, so it is put into the encoding that the system uses for file
// names.
std::string toRecordingPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The slider posts its start as 1, as the design's seek requests do; the
// engine takes the time itself.
std::int32_t seekTimeOfPosted(std::int32_t posted) { return posted == 1 ? 0 : posted; }

// The icon of the minimised window is drawn at this size.
constexpr int kIconPixels = 32;


}  // namespace

PlayerWindow::PlayerWindow()
    : client_(new ClientArea(this)),
      pictureArea_(new PictureArea(client_)),
      pictureHandle_(toPictureHandle(pictureArea_->displayHandle())),
      presenter_(*pictureArea_),
      context_(*this, presenter_, nullptr, &audioLoop_),
      commands_(*this, context_),
      chooseRecordings_(chooseRecordingsInDialog) {
    setWindowTitle(toQString(kWindowCaption));
    setAcceptDrops(true);
    // The picture keeps real time on a busy machine: a picture decoded after
    // the next one was due is passed over rather than shown late.
    context_.setLatePictures(playback::LatePictures::PassedOver);
    setCentralWidget(client_);
    QFont font(toQString(kWindowFontFamily));
    font.setPointSize(kWindowFontPoints);
    client_->setFont(font);
    client_->installEventFilter(this);
    buildControls();
    client_->setPictureArea(pictureArea_);
    sets_ = new SetControls(*this, context_);
    sets_->installBar();
    sets_->attachClock(*pictureArea_);
    installMainMenu();
    resize(clientSizePixels().width(), clientSizePixels().height() + menuBar()->sizeHint().height());
}

// The key handling goes first, so that no key sends a command during teardown. The recording is
// closed while the picture area and the controls still exist. Boxes from showMessage have no
// parent and are deleted by hand; a box already gone has left a null pointer, and deleting null
// does nothing.
PlayerWindow::~PlayerWindow() {
    keys_.reset();
    context_.closeRecording();
    positionTimer_.stop();
    for (const QPointer<QMessageBox>& box : messageBoxes_) delete box.data();
}

void PlayerWindow::buildControls() {
    pictureArea_->setGeometry(toPixels(kPictureAreaUnits));
    positionSlider_ = new QSlider(Qt::Horizontal, client_);
    positionSlider_->setGeometry(toPixels(kPositionSliderUnits));
    positionSlider_->setTickPosition(QSlider::NoTicks);
    positionSlider_->setFocusPolicy(Qt::ClickFocus);
    positionSlider_->installEventFilter(this);
    // buttons_ is filled in the order of buttonTemplates(); button() relies on the two sharing
    // their indexes.
    for (const ButtonTemplate& place : buttonTemplates()) {
        auto* button = new QPushButton(toQString(place.caption), client_);
        button->setGeometry(toPixels(place.place));
        button->setFocusPolicy(Qt::ClickFocus);
        button->setAutoDefault(false);
        const Command id = place.id;
        connect(button, &QPushButton::clicked, this, [this, id] { dispatchCommand(id); });
        buttons_.push_back(button);
    }
    // Every caption a button can show, the Play button's changing ones too.
    QStringList captions;
    for (const ButtonTemplate& place : buttonTemplates()) captions << toQString(place.caption);
    for (const std::string_view caption : {playback::kPlayButtonPausedText, playback::kPlayButtonPlayingText,
                                           kPlayPausePausedCaption, kPlayPauseResumedCaption}) {
        captions << toQString(caption);
    }
    // One font is chosen for the whole row from all the captions, measured against the first
    // button's room. A new caption for the Play button should be added to the list above so that
    // it is counted too.
    const QFont captionFont = fittingCaptionFont(client_->font(), captionRoom(*buttons_.front()), captions);
    for (QPushButton* button : buttons_) button->setFont(captionFont);
}

// An id without a template yields the first button, so the caller gets a reference in either case;
// buildControls must have filled the row before.
QPushButton& PlayerWindow::button(Command id) {
    const auto templates = buttonTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (templates[i].id == id) return *buttons_[i];
    }
    return *buttons_.front();
}

void PlayerWindow::setRecordingPath(const QString& path) { context_.setRecordingPath(toRecordingPath(path)); }

void PlayerWindow::initialise() {
    keys_ = std::make_unique<KeyPretranslator>(*this, [this](Command command) { dispatchCommand(command); });
    setWindowIcon(applicationIcon());

    // The playback context starts Closed, with no run, seek, duration or position.

    const QSize client = clientSizePixels();
    savedClientRect_ = QRect(QPoint(0, 0), client);
    baseWindowHeight_ = client.height() + menuBar()->sizeHint().height();
    basePictureHeight_ = pictureArea_->height();
    pictureWidthMargin_ = client.width() - pictureArea_->width();

    fullScreen_ = false;
    topMost_ = false;

    positionSlider_->setRange(0, kSliderMaximum);
    positionSlider_->setValue(0);
    positionSlider_->setSingleStep(1);
    positionSlider_->setPageStep(1);

    positionTimer_.start(1000, this);
    menuLanguage_ = MenuLanguage::Chinese;

    if (!sets_->start(context_.recordingPath()) && !context_.recordingPath().empty()) context_.play();

    layout_.record(client, *pictureArea_, *positionSlider_, {buttons_.begin(), buttons_.end()});
    layout_.apply(client_->size().isValid() && !client_->size().isEmpty() ? client_->size() : client);
}

// Blocks in a loop of its own until closeEvent emits finished. The result is 1 after endAccepted
// and 2 when the window was closed in another way.
int PlayerWindow::runModal() {
    initialise();
    show();
    QEventLoop loop;
    connect(this, &PlayerWindow::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return result_;
}

void PlayerWindow::dispatchCommand(Command command) {
    if (observeCommand_) observeCommand_(command);
    if (sets_->dispatch(command)) return;
    commands_.dispatch(command);
}

void PlayerWindow::endAccepted() {
    // Set before close(), since closeEvent replaces a result of 0 with 2 and would otherwise
    // report the Exit command as a plain close.
    result_ = 1;
    close();
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    if (result_ == 0) result_ = 2;  // closed, not accepted
    event->accept();
    emit finished(result_);
}

void PlayerWindow::playPath(const QString& path) {
    context_.setRecordingPath(toRecordingPath(path));
    context_.play();
}

void PlayerWindow::setRecordingChooser(RecordingChooser chooser) {
    chooseRecordings_ = [chooser = std::move(chooser)](QWidget& owner) -> std::optional<QStringList> {
        const std::optional<QString> chosen = chooser ? chooser(owner) : std::nullopt;
        if (!chosen) return std::nullopt;
        return QStringList{*chosen};
    };
}

void PlayerWindow::openRecording() {
    const std::optional<QStringList> chosen = chooseRecordings_ ? chooseRecordings_(*this) : std::nullopt;
    if (!chosen || chosen->isEmpty()) return;
    if (chosen->size() > 1) {
        sets_->openPaths(*chosen);
        return;
    }
    sets_->forgetSet();
    context_.closeRecording();
    playPath(chosen->constFirst());
}

void PlayerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PlayerWindow::dropEvent(QDropEvent* event) {
    QStringList dropped;
    for (const QUrl& url : event->mimeData()->urls()) dropped << url.toLocalFile();
    event->acceptProposedAction();
    // Several files or a folder make a set; one file plays as designed.
    if (dropped.size() > 1 || (dropped.size() == 1 && QFileInfo(dropped.constFirst()).isDir())) {
        sets_->openPaths(dropped);
        return;
    }
    sets_->forgetSet();
    context_.closeRecording();
    playPath(dropped.isEmpty() ? QString() : dropped.constLast());
}

void PlayerWindow::showFileInfo() {
    if (!context_.hasVideoThread()) return;
    // A run whose recording could not be opened never leaves Closed; the
    // facts held are then those of an earlier recording.
    const playback::PlaybackFacts run = context_.facts();
    if (run.state == PlayState::Closed) return;
    const RecordingFacts facts = sets_->setRecordingFacts().value_or(
        RecordingFacts{context_.recordingPath(), run.durationMs, run.videoWidth, run.videoHeight, run.hasAudio});
    auto* box = new QMessageBox(QMessageBox::Information, toQString(kFileInfoCaption),
                                QString::fromStdString(fileInfoText(facts) +
                                                       sets_->fileInfoAddition(context_.recordingPath())),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    showBox(box);
}

void PlayerWindow::showAbout() { showAboutBox(*this); }

void PlayerWindow::installMainMenu() {
    setMenuBar(buildMainMenuBar(menuLanguage_, [this](Command command) { dispatchCommand(command); }, this));
    if (QAction* item = findCommandItem(*menuBar(), Command::TopMost)) item->setChecked(topMost_);
    if (QAction* item = findCommandItem(*menuBar(), Command::StretchPicture))
        item->setChecked(pictureArea_->isStretched());
    if (sets_ != nullptr) sets_->attachMenu(*menuBar());
    applyMinimumSize();
}

void PlayerWindow::switchLanguage() {
    menuLanguage_ = otherLanguage(menuLanguage_);
    installMainMenu();
}

void PlayerWindow::setWindowFlagInPlace(Qt::WindowType flag, bool on) {
    Qt::WindowFlags flags = windowFlags();
    if (flags.testFlag(flag) == on) return;
    flags.setFlag(flag, on);
    // setWindowFlags would make the native window anew, which then loses the
    // keyboard focus; the platform window takes the change as it stands.
    overrideWindowFlags(flags);
    // Before the native window exists there is no handle, and the flags stored above serve when it
    // is created.
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
}

// Either reason keeps the window on top. After full screen it drops back unless TopMost is on, so
// callers must set both flags before coming here.
void PlayerWindow::applyStacking() { setWindowFlagInPlace(Qt::WindowStaysOnTopHint, topMost_ || fullScreen_); }

// The bar is asked for with menuWidget() because menuBar() would create an empty one in full
// screen. The new state is still kept there, and installMainMenu marks the item on return.
void PlayerWindow::toggleTopMost() {
    topMost_ = !topMost_;
    applyStacking();
    // In full screen there is no menu bar, and no mark to set.
    if (QWidget* bar = menuWidget()) {
        if (QAction* item = findCommandItem(*bar, Command::TopMost)) item->setChecked(topMost_);
    }
}

void PlayerWindow::toggleStretch() {
    pictureArea_->setStretched(!pictureArea_->isStretched());
    // In full screen there is no menu bar, and no mark to set.
    if (QWidget* bar = menuWidget()) {
        if (QAction* item = findCommandItem(*bar, Command::StretchPicture))
            item->setChecked(pictureArea_->isStretched());
    }
}

void PlayerWindow::toggleFullScreen() {
    const PlayState state = context_.state();
    if (state != PlayState::Playing && state != PlayState::Paused) return;
    if (fullScreen_) {
        leaveFullScreen();
    } else {
        enterFullScreen();
    }
}

void PlayerWindow::placePictureOverScreen() {
    const QScreen* shown = screen();
    pictureArea_->setGeometry(QRect(QPoint(0, 0), shown != nullptr ? shown->geometry().size() : size()));
}

void PlayerWindow::enterFullScreen() {
    fullScreen_ = true;
    maximizedBeforeFullScreen_ = isMaximized();
    savedClientRect_ = maximizedBeforeFullScreen_ ? normalGeometry() : geometry();
    setWindowFlagInPlace(Qt::FramelessWindowHint, true);
    setMenuWidget(nullptr);
    positionSlider_->hide();
    sets_->setFullScreen(true);
    // The window manager, where there is one, covers its panels too; the
    // geometry covers the screen also where there is none.
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
    if (const QScreen* shown = screen()) setGeometry(shown->geometry());
    placePictureOverScreen();
    applyStacking();
}

void PlayerWindow::leaveFullScreen() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    setWindowFlagInPlace(Qt::FramelessWindowHint, false);
    if (maximizedBeforeFullScreen_) {
        // The size to return to when the user restores the window.
        setGeometry(savedClientRect_);
        setWindowState((windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setGeometry(savedClientRect_);
    }
    installMainMenu();
    positionSlider_->show();
    sets_->setFullScreen(false);
    layout_.apply(client_->size());
    applyStacking();
}

void PlayerWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A menu asked for from the keyboard stands at (-1, -1).
    const QPoint point = event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos();
    event->accept();
    const QRect picture(pictureArea_->mapToGlobal(QPoint(0, 0)), pictureArea_->size());
    // Outside the picture there is no menu. The keyboard's (-1, -1) goes through the same test, so
    // it opens one only where the picture covers that point of the desktop.
    if (!picture.contains(point)) return;
    QMenu* menu = buildContextMenu(menuLanguage_, [this](Command command) { dispatchCommand(command); }, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction* item = findCommandItem(*menu, Command::TopMost)) item->setChecked(topMost_);
    // popup() returns at once, so the menu outlives this call and deletes itself on closing.
    menu->popup(point);
}

void PlayerWindow::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        QMainWindow::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The added 1 rounds an odd remainder up: a width of 101 gives (101 - 32 + 1) / 2 = 35, where
    // plain division would give 34.
    const int x = (width() - kIconPixels + 1) / 2;
    const int y = (height() - kIconPixels + 1) / 2;
    painter.drawPixmap(x, y, windowIcon().pixmap(kIconPixels, kIconPixels));
}

void PlayerWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == positionTimer_.timerId()) positionTimerTick();
    QMainWindow::timerEvent(event);
}

void PlayerWindow::positionTimerTick() {
    if (sets_->followSlider(*positionSlider_)) return;
    const playback::PlaybackFacts run = context_.facts();
    // While the user holds the thumb it stays where the user has it, so that
    // the release seeks there.
    if (!positionSlider_->isSliderDown())
        setSliderPosition(run.durationMs == 0 ? 0 : thumbForPosition(run.durationMs, run.positionMs));
    if (run.state == PlayState::Stopped) {
        leaveFullScreen();
        setSliderPosition(0);
    }
    positionSlider_->setEnabled(context_.state() == PlayState::Playing);
}

void PlayerWindow::seekOnSliderRelease() {
    if (context_.state() != PlayState::Playing) return;
    if (sets_->seekSlider(*positionSlider_)) return;
    const int thumb = positionSlider_->value();
    const std::int32_t target = seekTargetForThumb(context_.facts().durationMs, thumb);
    context_.requestSeek(seekTimeOfPosted(target));
    if (observeSeek_) observeSeek_(target);
    setSliderPosition(thumb);
}

// Watches the client area for resizes and the slider for mouse buttons. Returning true keeps an
// event from the slider; the others pass on to it.
bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        layout_.apply(client_->size());
        // Must follow apply, which lays the picture area out for the normal window.
        if (fullScreen_) placePictureOverScreen();
        client_->update();
    } else if (watched == positionSlider_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            // Only the left button moves the thumb and seeks.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
            if (type == QEvent::MouseButtonRelease) {
                // After the slider has taken the release itself.
                QMetaObject::invokeMethod(this, &PlayerWindow::seekOnSliderRelease, Qt::QueuedConnection);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void PlayerWindow::showBox(QMessageBox* box) {
    // The boxes delete themselves on closing. The QPointer then turns null, which is how
    // openMessageBoxes and the destructor tell a gone box from an open one.
    messageBoxes_.emplace_back(box);
    box->show();
}

// ---- What playback asks of the window; the loops' requests are posted to
// the window's thread and never waited for. ----

void PlayerWindow::showMessage(std::string text, std::string caption, playback::MessageIcon) {
    // The texts are captured by value because the caller goes on before the box is made. The icon
    // argument is not used; the box shows the Information icon.
    QMetaObject::invokeMethod(
        this,
        [this, text, caption] {
            auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(caption),
                                        QString::fromStdString(text), QMessageBox::Ok, nullptr);
            box->setAttribute(Qt::WA_DeleteOnClose);
            // Owned by no window: the main window stays usable, and closing
            // it ends the program with the box.
            box->setWindowModality(Qt::NonModal);
            showBox(box);
        },
        Qt::QueuedConnection);
}

void PlayerWindow::fitToPicture(std::int32_t videoWidth, std::int32_t videoHeight) {
    QMetaObject::invokeMethod(
        this,
        [this, videoWidth, videoHeight] {
            // A full-screen window keeps the screen; it goes back to where it was.
            if (fullScreen_) return;
            if (isMinimized() || isMaximized()) showNormal();
            // Kept so that followFrame can fit again once the real frame is known.
            fittedPicture_ = QSize(videoWidth, videoHeight);
            fitWindow(*fittedPicture_);
            raise();
        },
        Qt::QueuedConnection);
}

void PlayerWindow::fitWindow(QSize picture) {
    applyMinimumSize();
    layout()->activate();  // the window's own minimum follows at once
    const QScreen* shown = screen();
    const QRect available = shown != nullptr ? shown->availableGeometry() : QRect(pos(), QSize(1 << 16, 1 << 16));
    // The picture area gets the picture's own size where the screen has room
    // for it, so the picture is shown pixel for pixel; else it is stretched
    // into the largest area of its proportions that the screen holds.
    const WindowFitRequest request{picture,
                                   QSize(pictureWidthMargin_,
                                         baseWindowHeight_ - basePictureHeight_ + sets_->addedHeight()),
                                   minimumSize(),
                                   available,
                                   windowFrame(),
                                   geometry().topLeft()};
    fitFrame_ = request.frame;
    setGeometry(fitWindowToPicture(request));
}

// The differences between the outer and inner rectangles. QRect's right edge is left + width - 1
// in both, so the 1 cancels: an outer left of 100 and width of 816 end at 915, an inner 108 and
// 800 at 907, giving 8 on each side.
QMargins PlayerWindow::windowFrame() const {
    if (!isVisible()) return {};
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void PlayerWindow::applyMinimumSize() {
    // Full screen has neither frame nor menu bar; the limit is for the window.
    if (fullScreen_) return;
    const QWidget* bar = menuWidget();
    const int barHeight = bar != nullptr ? bar->sizeHint().height() : 0;
    // The limit is set on the client area, from which the main window's layout derives its own.
    // expandedTo raises a negative width or height to 0.
    client_->setMinimumSize(minimumClientSize(windowFrame(), barHeight).expandedTo(QSize(0, 0)));
}

void PlayerWindow::followFrame() {
    if (fullScreen_ || isMaximized() || isMinimized()) return;
    const QMargins frame = windowFrame();
    // Until the window manager has told its frame, Qt may still measure it
    // against a size that has gone since.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) return;
    if (frame == frameFollowed_) return;
    // Stored before fitting, because fitWindow sets the geometry, and the move and resize events
    // from that come back here.
    frameFollowed_ = frame;
    applyMinimumSize();
    // The window manager frames a window once it is shown, which may be
    // after the fit: fit again with the frame it really has.
    if (fittedPicture_ && frame != fitFrame_) fitWindow(*fittedPicture_);
}

void PlayerWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    followFrame();
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    followFrame();
}

void PlayerWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    followFrame();
}

void PlayerWindow::repaint() {
    // update() only schedules painting, so requests in quick succession can merge into one paint.
    QMetaObject::invokeMethod(
        this,
        [this] {
            update();
            pictureArea_->update();
        },
        Qt::QueuedConnection);
}

void PlayerWindow::setPlayButtonText(std::string_view text) { button(Command::PlayButton).setText(toQString(text)); }

// QSlider holds the value within the range set in initialise, 0 to kSliderMaximum.
void PlayerWindow::setSliderPosition(int position) { positionSlider_->setValue(position); }

}  // namespace halvera::ui
