/*
 * Asks a button's style how much room a caption has, and shrinks a font until all given captions
 * fit such a room.
 */
#include "ui/caption_font.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace halvera::ui {
namespace {

// Below this a caption could not be read anyway.
constexpr int kSmallestPixelSize = 6;

bool fits(const QFont& font, QSize room, const QStringList& captions) {
    const QFontMetrics metrics(font);
    if (metrics.height() > room.height()) return false;
    for (const QString& caption : captions) {
        if (metrics.horizontalAdvance(caption) > room.width()) return false;
    }
    return true;
}

}  // namespace

QSize captionRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // A style may reserve space for the frame of a default button, and initFrom does not set these
    // features.
    if (button.autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).size();
}

QFont fittingCaptionFont(const QFont& base, QSize room, const QStringList& captions) {
    QFont font = base;
    // QFont::pixelSize() is -1 for a font set in points, so the size in use comes from QFontInfo.
    int pixels = QFontInfo(base).pixelSize();
    // The loop also ends at the smallest size, so the font returned there may still be too large
    // for the room.
    while (!fits(font, room, captions) && pixels > kSmallestPixelSize) {
        --pixels;
        font.setPixelSize(pixels);
    }
    return font;
}

}  // namespace halvera::ui
