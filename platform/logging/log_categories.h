// The program's logging categories, one per layer. Everything they carry is
// debug or info: off unless asked for, with QT_LOGGING_RULES (say
// "halvera.sound.debug=true" or "halvera.*.debug=true") or the player's
// --verbose flag. Warnings are not used, so that nothing is printed by
// default.
#pragma once

#include <QLoggingCategory>

namespace halvera::logging {

// The recording reader's own diagnostic lines, as the player receives them.
Q_DECLARE_LOGGING_CATEGORY(container)
// Runs: start, stop, seeks and rates as the window asks for them.
Q_DECLARE_LOGGING_CATEGORY(playback)
// The sound against the picture: its phases and why it starts over,
// frames dropped to get in step, a device that ran dry or stalled.
Q_DECLARE_LOGGING_CATEGORY(sound)
// The pictures: where seeks land, frames the decoder refused, pictures
// passed over or too large to read, size changes; libavcodec's own notes.
Q_DECLARE_LOGGING_CATEGORY(video)
// The window: recordings opened, commands that could not be carried out.
Q_DECLARE_LOGGING_CATEGORY(ui)
// The picture path's timing trace (see platform/display/picture_trace.h).
Q_DECLARE_LOGGING_CATEGORY(picture)

// Turns every category above but the picture trace on, as --verbose asks.
void enableAll();

}  // namespace halvera::logging
