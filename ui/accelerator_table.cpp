/*
 * Turns a key press with its modifiers into a command by exact match over two constant tables, the
 * designed keys and the review menu's keys. The designed table is searched first, so its entry
 * would win if both held the same key and modifiers. Both tables have static storage, so the spans
 * handed out stay valid for the whole run.
 */
#include "ui/accelerator_table.h"

#include <array>

namespace halvera::ui {
namespace {

constexpr bool kCtrl = true;
constexpr bool kPlain = false;

// Entries stop at the command, so shift and alt take their default of false. A digit can stand
// twice because Ctrl tells the entries apart: Ctrl+2 is RateHalf, 2 alone RateDouble.
constexpr std::array<Accelerator, 22> kAccelerators{{
    {letterKey('O'), kCtrl, Command::Open},
    {letterKey('C'), kCtrl, Command::Close},
    {letterKey('P'), kCtrl, Command::PlayPause},
    {vk::Space, kPlain, Command::Step},
    {letterKey('R'), kCtrl, Command::Prev},
    {letterKey('N'), kCtrl, Command::Next},
    {letterKey('S'), kCtrl, Command::Stop},
    {letterKey('M'), kCtrl, Command::Mute},
    {letterKey('A'), kCtrl, Command::Snapshot},
    {letterKey('T'), kCtrl, Command::TopMost},
    {vk::Return, kCtrl, Command::FullScreen},
    {letterKey('I'), kCtrl, Command::RateIncrease},
    {letterKey('D'), kCtrl, Command::RateDecrease},
    {digitKey(1), kPlain, Command::RateNormal},
    {digitKey(8), kCtrl, Command::RateEighth},
    {digitKey(4), kCtrl, Command::RateQuarter},
    {digitKey(2), kCtrl, Command::RateHalf},
    {digitKey(2), kPlain, Command::RateDouble},
    {digitKey(4), kPlain, Command::RateFourfold},
    {digitKey(8), kPlain, Command::RateEightfold},
    {vk::Escape, kPlain, Command::LeaveFullScreen},
    {letterKey('L'), kCtrl, Command::SwitchLanguage},
}};

constexpr bool kShift = true;
constexpr bool kAlt = true;

// The last two values are shift, then alt; both are bools, so swapping them would still compile.
constexpr std::array<Accelerator, 15> kReviewAccelerators{{
    {vk::OemPlus, kPlain, Command::ZoomIn, !kShift, kAlt},
    {vk::OemMinus, kPlain, Command::ZoomOut, !kShift, kAlt},
    {vk::Back, kPlain, Command::WholePicture, !kShift, kAlt},
    {letterKey('S'), kPlain, Command::SaveView, !kShift, !kAlt},
    {letterKey('A'), kPlain, Command::StretchPicture, kShift, !kAlt},
    {vk::OemCloseBracket, kPlain, Command::DoubleRate, kShift, !kAlt},
    {vk::OemOpenBracket, kPlain, Command::HalveRate, kShift, !kAlt},
    {vk::OemComma, kPlain, Command::FrameBack, !kShift, !kAlt},
    {vk::OemPeriod, kPlain, Command::FrameForward, !kShift, !kAlt},
    {vk::OemComma, kPlain, Command::PlayBackwards, kShift, !kAlt},
    // Sets of recordings: Ctrl with letters the design leaves free.
    {letterKey('F'), kCtrl, Command::OpenFolder, !kShift, !kAlt},
    {letterKey('G'), kCtrl, Command::GoToTime, !kShift, !kAlt},
    {letterKey('K'), kCtrl, Command::ClockCorrection, !kShift, !kAlt},
    {letterKey('B'), kCtrl, Command::DayBar, !kShift, !kAlt},
    {letterKey('E'), kCtrl, Command::NextCamera, !kShift, !kAlt},
}};

// All four fields must be equal, so an extra modifier prevents a match: Ctrl+Shift+O does not find
// the Ctrl+O entry.
std::optional<Command> findIn(std::span<const Accelerator> table, VirtualKey key, bool control, bool shift, bool alt) {
    for (const Accelerator& accelerator : table) {
        if (accelerator.key == key && accelerator.control == control && accelerator.shift == shift &&
            accelerator.alt == alt)
            return accelerator.command;
    }
    return std::nullopt;
}

}  // namespace

std::span<const Accelerator> acceleratorTable() { return kAccelerators; }

std::span<const Accelerator> reviewAcceleratorTable() { return kReviewAccelerators; }

std::optional<Command> translateAccelerator(VirtualKey key, bool control, bool shift, bool alt) {
    // Plain S misses here, since the designed S needs Ctrl, and goes on to the review table, which
    // gives SaveView.
    if (const std::optional<Command> designed = findIn(kAccelerators, key, control, shift, alt)) return designed;
    return findIn(kReviewAccelerators, key, control, shift, alt);
}

}  // namespace halvera::ui
