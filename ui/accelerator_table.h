// Accelerator table 133: the keys that send commands. Every entry is a
// virtual key, with or without Ctrl; none uses Shift or Alt, and a key
// matches only with exactly its own modifiers. The review menu's keys come
// in a table of their own, and may take Shift or Alt.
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
    bool shift = false;
    bool alt = false;
};

std::span<const Accelerator> acceleratorTable();
// The review menu's keys (mpv's for the zoom and for the screenshot; Ctrl with letters the design leaves free for sets).
std::span<const Accelerator> reviewAcceleratorTable();

// The command of a key pressed with the given modifiers, if any.
std::optional<Command> translateAccelerator(VirtualKey key, bool control, bool shift, bool alt);

}  // namespace halvera::ui
