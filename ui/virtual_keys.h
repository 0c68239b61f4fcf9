// The player's keys as virtual-key codes: a key event is first named by its
// virtual key, so that the accelerator table and the key filter speak of
// keys, not of Qt's key symbols. The digits of the main row (0x30 to 0x39)
// and those of the keypad (0x60 to 0x69) are different keys.
#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace halvera::ui {

using VirtualKey = std::uint16_t;

namespace vk {
inline constexpr VirtualKey Back = 0x08;  // Backspace
inline constexpr VirtualKey Return = 0x0D;
inline constexpr VirtualKey Escape = 0x1B;
inline constexpr VirtualKey Space = 0x20;
inline constexpr VirtualKey PageUp = 0x21;
inline constexpr VirtualKey Down = 0x28;  // PageUp to Down: the navigation keys
inline constexpr VirtualKey Digit0 = 0x30;
inline constexpr VirtualKey LetterA = 0x41;
inline constexpr VirtualKey Numpad0 = 0x60;
inline constexpr VirtualKey OemPlus = 0xBB;   // the main keyboard's = and + key
inline constexpr VirtualKey OemMinus = 0xBD;  // the main keyboard's - and _ key
inline constexpr VirtualKey OemComma = 0xBC;         // , and <
inline constexpr VirtualKey OemPeriod = 0xBE;        // . and >
inline constexpr VirtualKey OemOpenBracket = 0xDB;   // [ and {
inline constexpr VirtualKey OemCloseBracket = 0xDD;  // ] and }
}  // namespace vk

constexpr VirtualKey digitKey(int digit) { return static_cast<VirtualKey>(vk::Digit0 + digit); }
constexpr VirtualKey letterKey(char upper) { return static_cast<VirtualKey>(upper); }

// Page Up, Page Down, End, Home and the four arrows.
constexpr bool isNavigationKey(VirtualKey key) { return key >= vk::PageUp && key <= vk::Down; }

// The virtual key of a key event, or nothing for keys the player never names.
std::optional<VirtualKey> virtualKeyOf(const QKeyEvent& event);

}  // namespace halvera::ui
