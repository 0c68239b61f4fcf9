// Builds the menus from their tables: the main menu bar (menu 129 or 145)
// and the context menu's popup (menu 134 or 149). Each item carries its
// command number as its data and sends it when chosen; no item is ever
// greyed. Only TopMost and the review menu's Stretch carry a check mark.
#pragma once

#include <functional>

#include "ui/command_ids.h"
#include "ui/menu_language.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace halvera::ui {

using CommandSink = std::function<void(Command)>;

QMenuBar* buildMainMenuBar(MenuLanguage language, const CommandSink& send, QWidget* parent);
QMenu* buildContextMenu(MenuLanguage language, const CommandSink& send, QWidget* parent);

// The item of `command` in a menu bar or menu and its popups, or null.
QAction* findCommandItem(QWidget& menu, Command command);

// The command that an item sends.
Command commandOfItem(const QAction& item);

}  // namespace halvera::ui
