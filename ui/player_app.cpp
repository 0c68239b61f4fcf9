#include "ui/player_app.h"

#include <QApplication>

#include "ui/command_line.h"
#include "ui/diagnostics.h"
#include "ui/player_window.h"
#include "ui/quit_signals.h"

namespace halvera::ui {

int PlayerApp::run(int& argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    PlayerWindow window;
    QuitSignals quitSignals([] { QApplication::closeAllWindows(); });  // SIGINT, SIGTERM, SIGHUP
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    routeDiagnostics(asksForVerbose(arguments));
    window.setRecordingPath(recordingPathFromArguments(arguments));
    window.runModal();
    return quitSignals.exitStatus();
}

}  // namespace halvera::ui
