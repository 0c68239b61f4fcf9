// What the command line asks of a set of recordings, taken before the
// designed rule for the recording path: --at and --clock-offset with their
// values (as "--at VALUE" or "--at=VALUE"; the value is never taken for a
// recording or a flag), and whether the paths make a set: a folder, or
// more than one path.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace halvera::ui {

struct SetArguments {
    // The arguments without the two options and their values, for the
    // designed rule.
    QStringList remaining;
    std::optional<QString> at;
    std::optional<QString> clockOffset;
    // The paths of a set, in the order given; empty when the command line
    // names one recording (or none), which then opens as designed.
    QStringList setPaths;
    // What was wrong with an option, one line each.
    QStringList problems;
};

SetArguments takeSetArguments(const QStringList& arguments);

}  // namespace halvera::ui
