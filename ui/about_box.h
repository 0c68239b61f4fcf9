// The About box (dialog 100): the application icon, the version text and
// one button; it closes with its button, Enter, Esc or its close box.
#pragma once

class QWidget;

namespace halvera::ui {

void showAboutBox(QWidget& owner);

}  // namespace halvera::ui
