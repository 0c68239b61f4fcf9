/*
 * Paints the button-face colour around the picture, leaving the picture's own pixels untouched so
 * that they are not drawn twice.
 */
#include "ui/client_area.h"

#include <QPainter>
#include <QRegion>

namespace halvera::ui {

void eraseBackground(QPainter& painter, const QRect& client, QSize pictureSize, const QPalette& palette) {
    const QRegion around = QRegion(client).subtracted(QRegion(QRect(QPoint(0, 0), pictureSize)));
    const QColor buttonFace = palette.color(QPalette::Active, QPalette::Button);
    for (const QRect& part : around) painter.fillRect(part, buttonFace);
}

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a visible picture area the empty size takes nothing away, and the whole client area
    // is filled.
    eraseBackground(painter, rect(), picture_ != nullptr && picture_->isVisible() ? picture_->size() : QSize(), palette());
}

}  // namespace halvera::ui
