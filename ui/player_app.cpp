/*
 * Sets up Qt, the window and the signal handling, applies the command line, then blocks until the
 * window closes. The exit status comes from the signal handling, not from the window's result.
 */
#include "ui/player_app.h"

#include <QApplication>
#include <cstdio>

#include "ui/command_line.h"
#include "ui/diagnostics.h"
#include "ui/player_window.h"
#include "ui/quit_signals.h"
#include "ui/set_arguments.h"

namespace halvera::ui {

int PlayerApp::run(int& argc, char** argv) {
    QApplication application(argc, argv);
    // The end comes from runModal's own loop, which quits on the window's finished signal.
    application.setQuitOnLastWindowClosed(false);
    PlayerWindow window;
    QuitSignals quitSignals([] { QApplication::closeAllWindows(); });  // SIGINT, SIGTERM, SIGHUP
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    routeDiagnostics(asksForVerbose(arguments));
    const SetArguments set = takeSetArguments(arguments);
    for (const QString& problem : set.problems) std::fprintf(stderr, "halvera: %s\n", qPrintable(problem));
    // The path and the set go in before runModal, whose initialise step reads them to start
    // playback.
    window.setRecordingPath(recordingPathFromArguments(set.remaining));
    window.sets().setStart(set.setPaths, set.at, set.clockOffset);
    window.runModal();
    return quitSignals.exitStatus();
}

}  // namespace halvera::ui
