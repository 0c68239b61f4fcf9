// What a window offers to the display layer: the size of its client area
// and a way to take a finished picture. Both may be called from any thread.
#pragma once

#include <QImage>
#include <QSize>

namespace halvera::display {

class PictureTarget {
public:
    virtual ~PictureTarget() = default;
    virtual QSize clientSize() const = 0;
    // Takes a picture of exactly the client size; shows it later, on the
    // window's own thread.
    virtual void showPicture(QImage picture) = 0;
};

}  // namespace halvera::display
