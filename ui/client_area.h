// The window's client area below the menu bar: the parent of the picture
// area, the slider and the buttons. It paints everything outside the
// picture in the button-face colour of the palette; the picture area paints
// itself.
#pragma once

#include <QWidget>

class QPainter;

namespace halvera::ui {

// Fills `client` less the picture's rectangle, which always stands at the
// client's top-left corner, with the palette's button-face colour.
void eraseBackground(QPainter& painter, const QRect& client, QSize pictureSize, const QPalette& palette);

class ClientArea : public QWidget {
    Q_OBJECT

public:
    explicit ClientArea(QWidget* parent = nullptr);
    // The picture area whose rectangle is left to it to paint.
    void setPictureArea(const QWidget* picture) { picture_ = picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QWidget* picture_ = nullptr;
};

}  // namespace halvera::ui
