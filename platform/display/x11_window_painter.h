// Draws on one X window straight through the server, past Qt's backing
// store: black rectangles, and shared images put where they go, each read
// by the server before the painter returns (so that their memory may then
// be written again). Used on the GUI thread, in the paint of the window.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <cstdint>

struct xcb_connection_t;

namespace halvera::display {

class X11WindowPainter {
public:
    X11WindowPainter(xcb_connection_t* connection, std::uint32_t window);
    ~X11WindowPainter();
    X11WindowPainter(const X11WindowPainter&) = delete;
    X11WindowPainter& operator=(const X11WindowPainter&) = delete;

    // False for a window whose pixels are not of depth 24 (one made for
    // translucency): shared images cannot be put on it.
    bool takesPictures() const { return takesPictures_; }

    void fillBlack(const QRegion& region);
    // Puts `picture`, held in the shared segment `segment`, with its top
    // left corner at `at`; the window clips it.
    void put(const QImage& picture, std::uint32_t segment, QPoint at);
    // Waits until the server has done all that was asked.
    void finish();

private:
    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t blackContext_;
    bool takesPictures_ = false;
};

}  // namespace halvera::display
