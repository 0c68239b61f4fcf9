// What a window offers to the display layer: the size of its client area,
// where in it a picture goes, and a way to take a finished picture. All may
// be called from any thread.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace halvera::display {

// Where a picture is placed in the client area and which part of it shows.
struct PictureView {
    QRect area;    // in client pixels; the client outside it is black
    QRect source;  // in the picture's own pixels
};

class PictureTarget {
public:
    virtual ~PictureTarget() = default;
    virtual QSize clientSize() const = 0;
    // The view of a picture of `pictureSize` whose samples are
    // `sampleAspect` times as wide as they are high (1 for square ones).
    // The whole picture over the whole client unless the window says other.
    // Asked on the video thread at every present: a window whose view
    // changes needs only answer the new one. A playing picture takes it
    // with the next picture, and a paused one, presented again every 40 ms,
    // is converted again for it then (the same picture in the same view is
    // not).
    virtual PictureView pictureView(QSize pictureSize, double sampleAspect) const {
        static_cast<void>(sampleAspect);
        return {QRect(QPoint(0, 0), clientSize()), QRect(QPoint(0, 0), pictureSize)};
    }
    // Takes a picture of exactly `area`'s size, the area of the view it was
    // made for, to be painted there unscaled with black around it; shows it
    // later, on the window's own thread.
    virtual void showPicture(QImage picture, QRect area) = 0;
    // True when the window puts pictures in shared memory on the screen
    // itself (x11_shared_images.h): its pictures are best made there. It
    // draws what lies over a shared picture into the picture's memory, so
    // such a picture is written anew before it is handed over again.
    virtual bool takesSharedImages() const { return false; }
    // The size of the small picture of the whole picture that the window
    // shows beside a zoomed view; empty while it shows none.
    virtual QSize overviewSize() const { return {}; }
    // Takes that small picture, of exactly overviewSize().
    virtual void showOverview(QImage overview) { static_cast<void>(overview); }
};

}  // namespace halvera::display
