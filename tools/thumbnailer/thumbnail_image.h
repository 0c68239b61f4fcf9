// Turns a decoded picture into the thumbnail's RGB image, scaled in one
// step with libswscale to fit a square of the requested size.
#pragma once

#include <QImage>
#include <QSize>

#include "tools/thumbnailer/first_picture.h"

namespace halvera::thumbnailer {

// The largest size of the picture's shape that fits `side` x `side`;
// pictures that already fit keep their size (a thumbnail is never enlarged).
QSize fittedSize(QSize picture, int side);

// Null when the conversion cannot be set up.
QImage thumbnailImage(const Picture& picture, int side);

}  // namespace halvera::thumbnailer
