/*
 * Turns the popup tables into Qt menus in the chosen language and finds their items again. Both
 * builders fill popups through addEntries, which stores the command's number in the item's data;
 * findCommandItem reads it back, so the window can set check marks without keeping item pointers.
 */
#include "ui/menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <string_view>

#include "ui/menu_layouts.h"
#include "ui/menu_texts.h"

namespace halvera::ui {
namespace {

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void addEntries(QMenu& menu, const PopupLayout& popup, MenuLanguage language, MenuKind kind, const CommandSink& send) {
    for (const MenuEntry& entry : popup.entries) {
        if (!entry) {
            menu.addSeparator();
            continue;
        }
        const Command command = *entry;
        QAction* item = menu.addAction(toQString(menuItemText(command, language, kind).value_or("")));
        item->setData(static_cast<int>(commandNumber(command)));
        item->setCheckable(command == Command::TopMost || command == Command::StretchPicture);
        // The sink is copied into the slot, since the caller's reference may be gone by the time
        // the item is chosen.
        QObject::connect(item, &QAction::triggered, item, [send, command] { send(command); });
    }
}

}  // namespace

QMenuBar* buildMainMenuBar(MenuLanguage language, const CommandSink& send, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    for (const PopupLayout& popup : mainMenuLayout()) {
        QMenu* menu = bar->addMenu(toQString(popupTitle(popup, language)));
        addEntries(*menu, popup, language, MenuKind::Main, send);
    }
    return bar;
}

// The parent owns the menu; a caller that builds one per request should have it deleted on
// closing, or they pile up until the parent goes.
QMenu* buildContextMenu(MenuLanguage language, const CommandSink& send, QWidget* parent) {
    const PopupLayout& popup = contextMenuLayout();
    auto* menu = new QMenu(toQString(popupTitle(popup, language)), parent);
    addEntries(*menu, popup, language, MenuKind::Context, send);
    return menu;
}

QAction* findCommandItem(QWidget& menu, Command command) {
    for (QAction* item : menu.actions()) {
        if (QMenu* popup = item->menu()) {
            if (QAction* found = findCommandItem(*popup, command)) return found;
            continue;
        }
        // A separator has no data, which toInt would read as 0, so it is ruled out before
        // comparing.
        if (!item->isSeparator() && commandOfItem(*item) == command) return item;
    }
    return nullptr;
}

Command commandOfItem(const QAction& item) { return static_cast<Command>(item.data().toInt()); }

}  // namespace halvera::ui
