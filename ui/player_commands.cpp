/*
 * Maps command numbers to actions on the window and the playback context. Menu items, buttons and
 * keys reach dispatch through the window, which first offers the command to its set controls; what
 * they decline is looked up in the table here. Most entries call straight through, while those
 * that depend on the play state or need a dialog go to the member functions below.
 */
#include "ui/player_commands.h"

#include <array>

#include "playback/playback_context.h"
#include "playback/rate_control.h"
#include "ui/player_window.h"
#include "ui/print_command.h"
#include "ui/ui_texts.h"
#include "ui/view_snapshot_command.h"

namespace halvera::ui {
namespace {

using playback::PlayState;

// A plain function pointer is enough, as the table's lambdas capture nothing and get the
// PlayerCommands object as their argument. This also lets the table be constexpr.
struct CommandBinding {
    Command command;
    void (*run)(PlayerCommands&);
};

// Commands with separate numbers may share an action: Step, StepButton and FrameForward all step
// one frame. Rates are factors of normal speed, so 0.125 is one eighth, whereas adjustRate takes a
// signed difference. Some menu commands, such as GoToTime and DayBar, have no entry because they
// are not handled by this class.
constexpr std::array kCommandTable{
    CommandBinding{Command::Exit, [](PlayerCommands& c) { c.window().endAccepted(); }},
    CommandBinding{Command::Open, [](PlayerCommands& c) { c.window().openRecording(); }},
    CommandBinding{Command::Close, [](PlayerCommands& c) { c.context().closeRecording(); }},
    CommandBinding{Command::PlayPause, [](PlayerCommands& c) { c.playPause(); }},
    CommandBinding{Command::Step, [](PlayerCommands& c) { c.context().stepFrame(); }},
    CommandBinding{Command::StepButton, [](PlayerCommands& c) { c.context().stepFrame(); }},
    CommandBinding{Command::Prev, [](PlayerCommands& c) { c.context().jumpPrevious(); }},
    CommandBinding{Command::PrevButton, [](PlayerCommands& c) { c.context().jumpPrevious(); }},
    CommandBinding{Command::Next, [](PlayerCommands& c) { c.context().jumpNext(); }},
    CommandBinding{Command::NextButton, [](PlayerCommands& c) { c.context().jumpNext(); }},
    CommandBinding{Command::Stop, [](PlayerCommands& c) { c.context().stop(); }},
    CommandBinding{Command::StopButton, [](PlayerCommands& c) { c.context().stop(); }},
    CommandBinding{Command::Snapshot, [](PlayerCommands& c) { c.takeSnapshot(); }},
    CommandBinding{Command::MapButton, [](PlayerCommands& c) { c.takeSnapshot(); }},
    CommandBinding{Command::Print, [](PlayerCommands& c) { c.printCurrentPicture(); }},
    CommandBinding{Command::TopMost, [](PlayerCommands& c) { c.window().toggleTopMost(); }},
    CommandBinding{Command::FullScreen, [](PlayerCommands& c) { c.window().toggleFullScreen(); }},
    CommandBinding{Command::RateIncrease, [](PlayerCommands& c) { c.context().adjustRate(playback::kRateStep); }},
    CommandBinding{Command::RateDecrease, [](PlayerCommands& c) { c.context().adjustRate(-playback::kRateStep); }},
    CommandBinding{Command::RateNormal, [](PlayerCommands& c) { c.context().setRate(1.0); }},
    CommandBinding{Command::RateEighth, [](PlayerCommands& c) { c.context().setRate(0.125); }},
    CommandBinding{Command::RateQuarter, [](PlayerCommands& c) { c.context().setRate(0.25); }},
    CommandBinding{Command::RateHalf, [](PlayerCommands& c) { c.context().setRate(0.5); }},
    CommandBinding{Command::RateDouble, [](PlayerCommands& c) { c.context().setRate(2.0); }},
    CommandBinding{Command::RateFourfold, [](PlayerCommands& c) { c.context().setRate(4.0); }},
    CommandBinding{Command::RateEightfold, [](PlayerCommands& c) { c.context().setRate(8.0); }},
    CommandBinding{Command::FileInfo, [](PlayerCommands& c) { c.window().showFileInfo(); }},
    CommandBinding{Command::About, [](PlayerCommands& c) { c.window().showAbout(); }},
    CommandBinding{Command::LeaveFullScreen, [](PlayerCommands& c) { c.window().leaveFullScreen(); }},
    CommandBinding{Command::SwitchLanguage, [](PlayerCommands& c) { c.window().switchLanguage(); }},
    CommandBinding{Command::PlayButton, [](PlayerCommands& c) { c.playButton(); }},
    CommandBinding{Command::SlowButton, [](PlayerCommands& c) { c.context().slower(); }},
    CommandBinding{Command::FastButton, [](PlayerCommands& c) { c.context().faster(); }},
    CommandBinding{Command::ZoomIn, [](PlayerCommands& c) { c.window().picture().zoomIn(); }},
    CommandBinding{Command::ZoomOut, [](PlayerCommands& c) { c.window().picture().zoomOut(); }},
    CommandBinding{Command::WholePicture, [](PlayerCommands& c) { c.window().picture().showWholePicture(); }},
    CommandBinding{Command::StretchPicture, [](PlayerCommands& c) { c.window().toggleStretch(); }},
    CommandBinding{Command::SaveView, [](PlayerCommands& c) { c.saveView(); }},
    CommandBinding{Command::DoubleRate, [](PlayerCommands& c) { c.context().doubleRate(); }},
    CommandBinding{Command::HalveRate, [](PlayerCommands& c) { c.context().halveRate(); }},
    CommandBinding{Command::FrameBack, [](PlayerCommands& c) { c.context().stepBack(); }},
    CommandBinding{Command::PlayBackwards, [](PlayerCommands& c) { c.context().playBackwards(); }},
    CommandBinding{Command::FrameForward, [](PlayerCommands& c) { c.context().stepFrame(); }},
};

// The result points into the static table, so it never dangles. If a command were listed twice,
// the first entry would win.
const CommandBinding* bindingOf(std::uint16_t number) {
    for (const CommandBinding& binding : kCommandTable) {
        if (commandNumber(binding.command) == number) return &binding;
    }
    return nullptr;
}

}  // namespace

// The window passes itself in from its own constructor, before all its members are set up, so the
// body must not call into it. The choosers start as the real dialogs and can be replaced later.
PlayerCommands::PlayerCommands(PlayerWindow& window, playback::PlaybackContext& context)
    : window_(window),
      context_(context),
      chooseSnapshotPath_(chooseSnapshotPathInDialog),
      chooseViewPath_(chooseViewPathInDialog),
      dialogPrintDesk_(std::make_unique<DialogPrintDesk>(window)) {}

// Defined here because the header only forward-declares PrintDesk, and unique_ptr needs the
// complete type to delete it.
PlayerCommands::~PlayerCommands() = default;

bool PlayerCommands::hasHandler(std::uint16_t number) { return bindingOf(number) != nullptr; }

// An unknown number runs nothing and gives false, which the window's dispatchCommand ignores.
bool PlayerCommands::dispatch(std::uint16_t number) {
    const CommandBinding* binding = bindingOf(number);
    if (binding == nullptr) return false;
    binding->run(*this);
    return true;
}

// The Stopped state can still have a video thread behind it. That run is stopped first, so that
// play begins a new one instead of meeting the old.
void PlayerCommands::restartStoppedRun() {
    if (context_.hasVideoThread()) context_.stop();
    context_.play();
}

// Unlike playButton, this also writes the Play button's caption when it toggles the pause. The
// state is read once, before the toggle, so each case names the state being left: from Playing,
// the run is paused and the button gets the paused caption.
void PlayerCommands::playPause() {
    switch (context_.state()) {
        case PlayState::Closed:
            window_.openRecording();
            break;
        case PlayState::Stopped:
            restartStoppedRun();
            break;
        case PlayState::Playing:
            context_.togglePause();
            window_.setPlayButtonText(kPlayPausePausedCaption);
            break;
        case PlayState::Paused:
            context_.togglePause();
            window_.setPlayButtonText(kPlayPauseResumedCaption);
            break;
        // During single steps the command does nothing; there is no pause to toggle.
        case PlayState::Step:
            break;
    }
}

// Opens, restarts or toggles just as playPause does, but leaves the button's caption alone.
void PlayerCommands::playButton() {
    switch (context_.state()) {
        case PlayState::Closed:
            window_.openRecording();
            break;
        case PlayState::Stopped:
            restartStoppedRun();
            break;
        case PlayState::Playing:
        case PlayState::Paused:
            context_.togglePause();
            break;
        case PlayState::Step:
            break;
    }
}

// The ui:: prefix is needed: inside the class the plain name finds this member, which hides the
// free function.
void PlayerCommands::takeSnapshot() { ui::takeSnapshot(context_, window_, chooseSnapshotPath_); }

void PlayerCommands::saveView() {
    display::PictureWidget& picture = window_.picture();
    // The shown part is asked for through a callback because it depends on the picture's size,
    // which saveViewSnapshot supplies. The callback holds a reference to the window's picture
    // widget, so it must not be kept beyond that widget's life.
    ui::saveViewSnapshot(
        context_, [&picture](QSize size) { return picture.shownSource(size); }, window_, chooseViewPath_);
}

void PlayerCommands::printCurrentPicture() {
    // A desk given through setPrintDesk takes precedence. It is not owned, so it has to outlive
    // its use here or be reset to null, which brings back the dialog desk.
    video::printCurrentPicture(context_, printDesk_ != nullptr ? *printDesk_ : *dialogPrintDesk_);
}

}  // namespace halvera::ui
