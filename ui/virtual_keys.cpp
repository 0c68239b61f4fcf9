#include "ui/virtual_keys.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace halvera::ui {
namespace {

// Keys named by their Qt key alone (the keypad's Enter is Return as well).
constexpr std::array<std::pair<int, VirtualKey>, 13> kNamedKeys{{
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
}};

}  // namespace

std::optional<VirtualKey> virtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    for (const auto& [qtKey, virtualKey] : kNamedKeys) {
        if (key == qtKey) return virtualKey;
    }
    // The = and - keys of the main keyboard, also as + and _ with Shift; the
    // keypad's + and - are other keys.
    if (!event.modifiers().testFlag(Qt::KeypadModifier)) {
        if (key == Qt::Key_Equal || key == Qt::Key_Plus) return vk::OemPlus;
        if (key == Qt::Key_Minus || key == Qt::Key_Underscore) return vk::OemMinus;
        if (key == Qt::Key_Comma || key == Qt::Key_Less) return vk::OemComma;
        if (key == Qt::Key_Period || key == Qt::Key_Greater) return vk::OemPeriod;
        if (key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft) return vk::OemOpenBracket;
        if (key == Qt::Key_BracketRight || key == Qt::Key_BraceRight) return vk::OemCloseBracket;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<VirtualKey>(vk::LetterA + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const VirtualKey row = event.modifiers().testFlag(Qt::KeypadModifier) ? vk::Numpad0 : vk::Digit0;
        return static_cast<VirtualKey>(row + (key - Qt::Key_0));
    }
    return std::nullopt;
}

}  // namespace halvera::ui
