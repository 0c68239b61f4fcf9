#include "player_app.h"

#include <QApplication>

#include "command_line.h"
#include "player_window.h"

namespace halvera::ui {

int PlayerApp::run(int& argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    PlayerWindow window;
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    window.setRecordingPath(recordingPathFromArguments(arguments));
    window.runModal();
    return 0;
}

}  // namespace halvera::ui
