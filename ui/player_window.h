// The player's only window, realised from its template: the picture area,
// the position slider, the eight buttons and the Chinese main menu. It owns
// the presenter, the audio output and the playback context for its whole
// life, implements what playback asks of a window, and wires keys, menus,
// buttons, the slider and the position timer to the player's commands.
#pragma once

#include <QBasicTimer>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_output_sink.h"
#include "playback/audio_loop.h"
#include "playback/playback_context.h"
#include "playback/playback_window.h"
#include "ui/client_area.h"
#include "ui/key_pretranslator.h"
#include "ui/layout_anchors.h"
#include "ui/menu_language.h"
#include "ui/picture_area.h"
#include "ui/picture_presenter.h"
#include "ui/player_commands.h"
#include "ui/set_controls.h"

class QMenu;
class QMessageBox;
class QPushButton;
class QSlider;

namespace halvera::ui {

class PlayerWindow : public QMainWindow, public playback::PlaybackWindow {
    Q_OBJECT

public:
    // Asks the user for a recording; nothing when the user cancels.
    using RecordingChooser = std::function<std::optional<QString>(QWidget& owner)>;
    // Asks for one recording or several (a set).
    using RecordingsChooser = std::function<std::optional<QStringList>(QWidget& owner)>;

    PlayerWindow();
    // Stops and joins both playback threads before anything is released.
    ~PlayerWindow() override;

    // Set before the run: the recording named on the command line.
    void setRecordingPath(const QString& path);
    // The window's initialisation; plays the recording path, if any.
    void initialise();
    // Initialises, shows the window and returns when it has closed.
    int runModal();

    // ---- Commands that belong to the window. ----
    void dispatchCommand(Command command);
    void endAccepted();
    void openRecording();
    void showFileInfo();
    void showAbout();
    void switchLanguage();
    void toggleTopMost();
    void toggleFullScreen();
    // The review menu's Stretch: the picture over its whole area, or in its
    // own proportions.
    void toggleStretch();
    // The picture area, which also zooms.
    PictureArea& picture() { return *pictureArea_; }

    // ---- The position slider and timer. ----
    void positionTimerTick();
    void seekOnSliderRelease();

    // ---- PlaybackWindow. ----
    void showMessage(std::string text, std::string caption, playback::MessageIcon icon) override;
    void fitToPicture(std::int32_t videoWidth, std::int32_t videoHeight) override;
    void repaint() override;
    playback::PictureHandle pictureArea() override { return pictureHandle_; }
    void setPlayButtonText(std::string_view text) override;
    void setSliderPosition(int position) override;
    void leaveFullScreen() override;

    playback::PlaybackContext& context() { return context_; }
    void setRecordingChooser(RecordingChooser chooser);
    void setRecordingsChooser(RecordingsChooser chooser) { chooseRecordings_ = std::move(chooser); }
    // What a set of recordings adds to the window.
    SetControls& sets() { return *sets_; }

    // ---- Events that leave nothing on screen to look at. ----
    // The picture the window was last fitted to; none before the first fit.
    std::optional<QSize> fittedPicture() const { return fittedPicture_; }
    // Told of every command before it runs.
    void setCommandObserver(std::function<void(Command)> observer) { observeCommand_ = std::move(observer); }
    // Told of every seek that a release of the slider's thumb posts.
    void setSeekObserver(std::function<void(std::int32_t)> observer) { observeSeek_ = std::move(observer); }

signals:
    void finished(int result);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QPushButton& button(Command id);
    void installMainMenu();
    void playPath(const QString& path);
    void showBox(QMessageBox* box);
    void enterFullScreen();
    // Top-most exactly while the user's setting is on or in full screen.
    void applyStacking();
    // Changes one flag of the window as it stands, without making it anew.
    void setWindowFlagInPlace(Qt::WindowType flag, bool on);
    void placePictureOverScreen();
    // The frame the window manager draws around the window; none without one.
    QMargins windowFrame() const;
    // The smallest client area: the outer limit less the real frame and the
    // menu bar.
    void applyMinimumSize();
    // Follows a change of the window manager's frame: the minimum size, and
    // the fit to the picture while the window keeps the fitted size.
    void followFrame();
    // Sizes and places the window for `picture` within the screen's
    // available area.
    void fitWindow(QSize picture);

    ClientArea* client_;
    PictureArea* pictureArea_;
    playback::PictureHandle pictureHandle_;
    PicturePresenter presenter_;
    audio::AudioOutput audioOutput_;
    audio::AudioOutputSink audioSink_{audioOutput_};
    playback::AudioLoop audioLoop_{audioSink_};
    playback::PlaybackContext context_;
    QSlider* positionSlider_ = nullptr;
    std::vector<QPushButton*> buttons_;
    bool fullScreen_ = false;
    bool topMost_ = false;
    int baseWindowHeight_ = 0;
    int basePictureHeight_ = 0;
    int pictureWidthMargin_ = 0;  // client width beside the picture area
    QRect savedClientRect_;
    bool maximizedBeforeFullScreen_ = false;
    QMargins frameFollowed_;
    std::optional<QSize> fittedPicture_;  // the picture of the last fit
    QMargins fitFrame_;                   // the frame that fit counted with
    MenuLanguage menuLanguage_ = MenuLanguage::Chinese;
    LayoutAnchors layout_;
    QBasicTimer positionTimer_;
    std::unique_ptr<KeyPretranslator> keys_;
    PlayerCommands commands_;
    RecordingsChooser chooseRecordings_;
    std::function<void(Command)> observeCommand_;
    std::function<void(std::int32_t)> observeSeek_;
    std::vector<QPointer<QMessageBox>> messageBoxes_;
    int result_ = 0;
    SetControls* sets_ = nullptr;  // a child of the window
};

}  // namespace halvera::ui
