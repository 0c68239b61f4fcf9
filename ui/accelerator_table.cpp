#include "ui/accelerator_table.h"

#include <array>

namespace halvera::ui {
namespace {

constexpr bool kCtrl = true;
constexpr bool kPlain = false;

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

// The set menu's keys, on Ctrl with letters the design leaves free.
constexpr std::array<Accelerator, 5> kSetAccelerators{{
    {letterKey('F'), kCtrl, Command::OpenFolder},
    {letterKey('G'), kCtrl, Command::GoToTime},
    {letterKey('K'), kCtrl, Command::ClockCorrection},
    {letterKey('B'), kCtrl, Command::DayBar},
    {letterKey('E'), kCtrl, Command::NextCamera},
}};

}  // namespace

std::span<const Accelerator> acceleratorTable() { return kAccelerators; }

std::span<const Accelerator> setAcceleratorTable() { return kSetAccelerators; }

std::optional<Command> translateAccelerator(VirtualKey key, bool control, bool shift, bool alt) {
    if (shift || alt) return std::nullopt;
    for (const Accelerator& accelerator : kAccelerators) {
        if (accelerator.key == key && accelerator.control == control) return accelerator.command;
    }
    for (const Accelerator& accelerator : kSetAccelerators) {
        if (accelerator.key == key && accelerator.control == control) return accelerator.command;
    }
    return std::nullopt;
}

}  // namespace halvera::ui
