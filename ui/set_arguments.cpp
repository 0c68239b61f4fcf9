/*
 * Reads the arguments twice: the first pass lifts out the valued options and keeps everything else
 * in order, the second picks the paths from what is left and decides whether they make a set.
 */
#include "ui/set_arguments.h"

#include <QFileInfo>
#include <array>

#include "ui/command_line.h"

namespace halvera::ui {
namespace {

struct ValueOption {
    QLatin1String name;
    std::optional<QString> SetArguments::*value;
};

const std::array<ValueOption, 2> kValueOptions{{
    {QLatin1String("--at"), &SetArguments::at},
    {QLatin1String("--clock-offset"), &SetArguments::clockOffset},
}};

}  // namespace

SetArguments takeSetArguments(const QStringList& arguments) {
    SetArguments taken;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        bool matched = false;
        for (const ValueOption& option : kValueOptions) {
            if (argument == option.name) {
                matched = true;
                // The ++i steps over the value, so the outer loop never sees it as an argument of
                // its own. An option given twice keeps its last value.
                if (i + 1 < arguments.size()) taken.*option.value = arguments[++i];
                else taken.problems << option.name + QLatin1String(" needs a value");
            } else if (argument.startsWith(option.name + QLatin1Char('='))) {
                matched = true;
                taken.*option.value = argument.mid(option.name.size() + 1);
            }
        }
        if (!matched) taken.remaining << argument;
    }
    QStringList paths;
    bool folder = false;
    for (const QString& argument : taken.remaining) {
        if (isCommandLineFlag(argument)) continue;
        paths << argument;
        folder = folder || QFileInfo(argument).isDir();
    }
    // One plain file leaves setPaths empty; one folder, or two files, fills it.
    if (paths.size() > 1 || folder) taken.setPaths = paths;
    return taken;
}

}  // namespace halvera::ui
