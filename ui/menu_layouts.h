// The structure of the menus: the main menu bar's popups with their titles
// and items, and the one popup of the context menu. A separator is an entry
// without a command.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/command_ids.h"
#include "ui/menu_language.h"

namespace halvera::ui {

// One entry of a popup: a command's item, or a separator (no command).
using MenuEntry = std::optional<Command>;

struct PopupLayout {
    std::string_view englishTitle;
    std::string_view chineseTitle;
    std::span<const MenuEntry> entries;
};

// The popups of the main menu bar, in order (menus 129 and 145, then the
// review menu).
std::span<const PopupLayout> mainMenuLayout();
// The context menu's only popup (menus 134 and 149); its title is never shown.
const PopupLayout& contextMenuLayout();

std::string_view popupTitle(const PopupLayout& popup, MenuLanguage language);

// The resource numbers of the four menus.
int mainMenuResource(MenuLanguage language);
int contextMenuResource(MenuLanguage language);

}  // namespace halvera::ui
