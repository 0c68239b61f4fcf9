// The questions a set asks the user: a folder to open, a time to go to,
// a clock correction. Each is a function the window can replace (tests
// answer them without a dialog); nothing means the user cancelled.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace halvera::ui {

struct SetQuestions {
    // A folder of recordings.
    std::function<std::optional<QString>(QWidget& owner)> folder;
    // A time of day, shown with the time on show (`current`) as a start.
    std::function<std::optional<QString>(QWidget& owner, const QString& current)> time;
    // A clock correction, shown with the one in force.
    std::function<std::optional<QString>(QWidget& owner, const QString& current)> correction;
};

// The questions as dialogs.
SetQuestions setQuestionsInDialogs();

// The recordings chosen in the open dialog, several at once if the user
// likes; nothing when cancelled.
std::optional<QStringList> chooseRecordingsInDialog(QWidget& owner);

}  // namespace halvera::ui
