// Finds the dialogs a command has put on screen, so that a test can answer
// them from a timer while the command waits in the dialog's own loop.
#pragma once

#include <QApplication>
#include <QWidget>

namespace halvera::ui::test {

// The visible top-level widget of type Dialog, or null.
template <class Dialog>
Dialog* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Any visible modal top-level widget, or null.
inline QWidget* shownModalWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isModal()) return widget;
    }
    return nullptr;
}

}  // namespace halvera::ui::test
