// The recording named on the command line: the first argument that is not
// a flag. An argument that ends in ".ifv" (in any case) is always a
// recording path, so a missing one is reported like any other. Otherwise
// flags begin with "-", or with "/" when they do not name a path (as "/p"
// or "/dde" do); an argument beginning with "/" is an absolute path when it
// holds a further "/" or names an existing file.
#pragma once

#include <QString>
#include <QStringList>

namespace halvera::ui {

bool isCommandLineFlag(const QString& argument);

// `arguments` without the program's own name; empty when no path is given.
QString recordingPathFromArguments(const QStringList& arguments);

}  // namespace halvera::ui
