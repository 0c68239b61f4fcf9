// The font of the buttons under the slider. The buttons keep the size that
// the window's template gives them, so their font is chosen to fit: the
// window's font, made smaller one pixel at a time until every caption that a
// button can show fits the room that the style leaves inside it.
#pragma once

#include <QFont>
#include <QStringList>

class QPushButton;

namespace halvera::ui {

// The width and height inside the button that the style draws a caption in.
QSize captionRoom(const QPushButton& button);

// `base`, or a smaller pixel size of it, in which each of `captions` fits `room`.
QFont fittingCaptionFont(const QFont& base, QSize room, const QStringList& captions);

}  // namespace halvera::ui
