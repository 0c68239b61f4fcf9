// The language of the menus: Chinese at every start, switched only by the
// Language command.
#pragma once

#include <cstdint>

namespace halvera::ui {

enum class MenuLanguage : std::int32_t { English = 0, Chinese = 1 };

constexpr MenuLanguage otherLanguage(MenuLanguage language) {
    return language == MenuLanguage::Chinese ? MenuLanguage::English : MenuLanguage::Chinese;
}

}  // namespace halvera::ui
