/*
 * Picks the first argument that does not look like a flag.
 */
#include "ui/command_line.h"

#include <QFileInfo>

namespace halvera::ui {

bool isCommandLineFlag(const QString& argument) {
    if (argument.endsWith(QLatin1String(".ifv"), Qt::CaseInsensitive)) return false;
    if (argument.startsWith(QLatin1Char('-'))) return true;
    if (!argument.startsWith(QLatin1Char('/'))) return false;
    // The search starts at index 1 to skip the leading slash: "/home/a" is a path at once, "/p"
    // only if such a file exists.
    const bool looksLikePath = argument.indexOf(QLatin1Char('/'), 1) >= 0 || QFileInfo::exists(argument);
    return !looksLikePath;
}

QString recordingPathFromArguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (!isCommandLineFlag(argument)) return argument;
    }
    return {};
}

}  // namespace halvera::ui
