// Accelerator table 133: the keys that send commands. Every entry is a
// virtual key, with or without Ctrl; none uses Shift or Alt, and a key
// matches only with exactly its own modifiers.
#pragma once

#include <optional>
#include <span>

#include "ui/command_ids.h"
#include "ui/virtual_keys.h"

namespace halvera::ui {

struct Accelerator {
    VirtualKey key;
    bool control;
    Command command;
};

std::span<const Accelerator> acceleratorTable();
// The set menu's keys, after the designed ones.
std::span<const Accelerator> setAcceleratorTable();

// The command of a key pressed with the given modifiers, if any.
std::optional<Command> translateAccelerator(VirtualKey key, bool control, bool shift, bool alt);

}  // namespace halvera::ui
