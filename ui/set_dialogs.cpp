/*
 * Asks the user's questions in Qt dialogs owned by the window that is passed in. In the set's
 * three questions an empty optional means the user cancelled, so callers can stop without a
 * message.
 */
#include "ui/set_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>

#include "ui/file_dialog.h"
#include "ui/ui_texts.h"

namespace halvera::ui {
namespace {

// getText returns an empty string on cancel, so `accepted` is what tells cancelling from an empty
// entry. Accepted text is trimmed: " 10:00 " becomes "10:00".
std::optional<QString> askText(QWidget& owner, const QString& title, const QString& label, const QString& current) {
    bool accepted = false;
    const QString text = QInputDialog::getText(&owner, title, label, QLineEdit::Normal, current, &accepted);
    if (!accepted) return std::nullopt;
    return text.trimmed();
}

}  // namespace

// The members are filled by position: folder, time, correction. The last two take the same
// arguments, so swapping them would still compile.
SetQuestions setQuestionsInDialogs() {
    return {
        [](QWidget& owner) -> std::optional<QString> {
            const QString folder = QFileDialog::getExistingDirectory(&owner, QStringLiteral("Open Folder"));
            if (folder.isEmpty()) return std::nullopt;
            return folder;
        },
        [](QWidget& owner, const QString& current) {
            return askText(owner, QStringLiteral("Go to Time"),
                           QStringLiteral("Time on the recorder's clock (YYYY-MM-DD HH:MM:SS, or HH:MM:SS on the "
                                          "first day):"),
                           current);
        },
        [](QWidget& owner, const QString& current) {
            return askText(owner, QStringLiteral("Clock Correction"),
                           QStringLiteral("Shift of every time shown, ±[DAYSd]HH:MM:SS (for a recorder whose clock "
                                          "was wrong):"),
                           current);
        },
    };
}

// ExistingFiles lets several recordings be picked at once.
std::optional<QStringList> chooseRecordingsInDialog(QWidget& owner) {
    return askForFiles(owner, {kOpenFilterText, kOpenDefaultExtension, QFileDialog::AcceptOpen,
                               QFileDialog::ExistingFiles});
}

}  // namespace halvera::ui
