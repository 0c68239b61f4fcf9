// SIGINT, SIGTERM and SIGHUP end the player as closing its window does.
//
// The handlers only write the signal's number into a pipe; the GUI thread
// reads it through a socket notifier and closes the window there, so that
// the run is stopped, both playback threads are joined and the audio output
// is released by the window's usual way out. A second signal while the
// first is being handled ends the process at once with the default action.
// A signal that the program was started with ignored (as `nohup` does with
// SIGHUP) stays ignored.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace halvera::ui {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Keeps SDL from installing handlers of its own, installs the three
    // handlers and calls `quit` on the GUI thread when one of the signals
    // arrives. Construct after the application object and before the first
    // run starts SDL.
    explicit QuitSignals(std::function<void()> quit);
    // Puts back the handlers that were there before.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // 128 + the number of the signal that ended the program, or 0 when none did.
    int exitStatus() const;

private:
    void takeSignal();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

}  // namespace halvera::ui
