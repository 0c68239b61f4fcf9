// Where the program's diagnostics go: the logging categories (off unless
// QT_LOGGING_RULES or --verbose turn them on), libavcodec's own notes into
// halvera.video, and the recording reader's lines onto standard output as
// always and into halvera.container as well.
#pragma once

#include <QStringList>

namespace halvera::ui {

// True when the arguments (without the program's name) ask for --verbose.
bool asksForVerbose(const QStringList& arguments);

// Routes the diagnostics; with `verbose`, every category but the picture
// trace is on.
void routeDiagnostics(bool verbose);

}  // namespace halvera::ui
