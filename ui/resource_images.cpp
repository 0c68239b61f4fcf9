/*
 * Paints the program's artwork at run time instead of loading image files. One routine draws the
 * camera mark in proportion to its box, and both the icon sizes and the idle bitmap use it. Icons
 * go through QPixmap, so the GUI application object must exist first.
 */
#include "ui/resource_images.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

namespace halvera::ui {
namespace {

// A lens in a rounded body: the mark of the icon, also drawn on the idle
// bitmap. Greys only, so that a picture is easy to tell from the bitmap.
void drawCameraMark(QPainter& painter, const QRectF& box) {
    // All measures are sixteenths of the box width: a 128 pixel box gives a unit of 8 and a rim
    // radius of 36.8.
    const qreal unit = box.width() / 16.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4a, 0x4e, 0x54));
    painter.drawRoundedRect(box.adjusted(unit, 3 * unit, -unit, -2 * unit), 2 * unit, 2 * unit);
    painter.setBrush(QColor(0x6a, 0x6e, 0x74));
    painter.drawRoundedRect(QRectF(box.left() + 4 * unit, box.top() + 1.5 * unit, 5 * unit, 2 * unit), unit / 2,
                            unit / 2);
    // In a square box the body spans 3 to 14 units down, so 8.5 is its middle.
    const QPointF centre(box.center().x(), box.top() + 8.5 * unit);
    QRadialGradient glass(centre, 4 * unit);
    glass.setColorAt(0.0, QColor(0xd8, 0xdc, 0xe0));
    glass.setColorAt(0.5, QColor(0x60, 0x64, 0x6a));
    glass.setColorAt(1.0, QColor(0x20, 0x22, 0x26));
    // The rim goes first; the smaller glass over it leaves a ring one unit wide.
    painter.setBrush(QColor(0x28, 0x2a, 0x2e));
    painter.drawEllipse(centre, 4.6 * unit, 4.6 * unit);
    painter.setBrush(glass);
    painter.drawEllipse(centre, 3.6 * unit, 3.6 * unit);
    painter.setBrush(QColor(0xf0, 0xf0, 0xf0));
    painter.drawEllipse(centre + QPointF(-1.2 * unit, -1.2 * unit), 0.8 * unit, 0.8 * unit);
}

QPixmap iconPixmap(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before the mark is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCameraMark(painter, QRectF(0, 0, size, size));
    return pixmap;
}

}  // namespace

QImage idleBitmap() {
    QImage image(kIdleBitmapSize, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, kIdleBitmapSize.height());
    background.setColorAt(0.0, QColor(0x3c, 0x3f, 0x44));
    background.setColorAt(1.0, QColor(0x12, 0x13, 0x15));
    // Covers every pixel, which the uninitialised image needs.
    painter.fillRect(image.rect(), background);
    drawCameraMark(painter, QRectF(136, 60, 128, 128));
    QFont font(QStringLiteral("Sans"));
    // A size in pixels keeps the caption fitting its 44 pixel strip at any screen resolution.
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xc8, 0xca, 0xcc));
    painter.drawText(QRect(0, 210, kIdleBitmapSize.width(), 44), Qt::AlignCenter, QStringLiteral("Halvera"));
    return image;
}

QIcon applicationIcon() {
    QIcon icon;
    // Each size is drawn afresh, not scaled from another.
    for (const int size : kIconSizes) icon.addPixmap(iconPixmap(size));
    return icon;
}

}  // namespace halvera::ui
