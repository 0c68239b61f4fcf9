// The texts of the menu items and popup titles. A tab separates an item's
// text from what its menu shows in the shortcut column.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/command_ids.h"
#include "ui/menu_language.h"

namespace halvera::ui {

// Which of the four menus a text is for.
enum class MenuKind { Main, Context };

struct MenuItemTexts {
    Command command;
    std::string_view english;         // main and context menus alike
    std::string_view chineseMain;     // the Chinese main menu
    std::string_view chineseContext;  // the Chinese context menu; empty: as in the main menu
};

std::span<const MenuItemTexts> menuItemTexts();

// The text of a command's item in the given menu, or nothing for a command
// that has no menu item.
std::optional<std::string_view> menuItemText(Command command, MenuLanguage language, MenuKind kind);

}  // namespace halvera::ui
