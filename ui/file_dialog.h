// How the commands that ask for files show their file dialog: one filter,
// a default extension, no initial name, the files chosen as they are read.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

namespace halvera::ui {

struct FileQuestion {
    std::string_view filter;            // the one name filter, as shown
    std::string_view defaultExtension;  // added to a name typed without one
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QFileDialog::FileMode files = QFileDialog::ExistingFile;
    QFileDialog::Options options{};  // besides the dialog's own
};

// Shows the dialog over `owner`; the files chosen, nothing when the user
// cancels or chooses none.
inline std::optional<QStringList> askForFiles(QWidget& owner, const FileQuestion& question) {
    const auto text = [](std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); };
    QFileDialog dialog(&owner, QString(), QString(), text(question.filter));
    dialog.setAcceptMode(question.accept);
    dialog.setFileMode(question.files);
    dialog.setDefaultSuffix(text(question.defaultExtension));
    if (question.options) dialog.setOptions(dialog.options() | question.options);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles();
}

// The same for one file to be saved.
inline std::optional<QString> askForFileToSave(QWidget& owner, std::string_view filter,
                                               std::string_view defaultExtension, QFileDialog::Options options = {}) {
    const std::optional<QStringList> files =
        askForFiles(owner, {filter, defaultExtension, QFileDialog::AcceptSave, QFileDialog::AnyFile, options});
    if (!files) return std::nullopt;
    return files->constFirst();
}

}  // namespace halvera::ui
