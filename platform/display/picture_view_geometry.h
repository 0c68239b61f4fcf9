// Where a picture goes in a window and which part of it shows: the area a
// picture takes in its own display proportions (centred, black around it),
// the zoom into it at a point and the pan by a drag, and the overview that
// tells which part is on screen. Pure geometry, no widgets.
//
// The zoomed picture may reach past the client on every side; the view then
// shows the part that lies in the client. Its source is whole picture
// pixels from an even column and row (where the chroma samples of a 4:2:0
// picture begin), and its area is exactly where those pixels lie, so the
// area may overhang the client by less than two enlarged picture pixels:
// the client clips that, and a pan moves smoothly instead of in steps of
// whole picture pixels.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <optional>

#include "platform/display/picture_target.h"

namespace halvera::display {

inline constexpr double kLeastZoom = 1.0;
inline constexpr double kMostZoom = 16.0;
// One wheel notch or one zoom key: four make twice the size.
inline constexpr double kZoomStep = 1.189207115002721;  // 2^(1/4)

// What a view is made for.
struct ViewFrame {
    QSize picture;              // the picture's own pixels
    double sampleAspect = 1.0;  // how much wider than high a sample is; 1 for square ones
    QSize client;               // the window's client area
    bool stretched = false;     // the picture over the whole client, whatever its shape
};

// The picture's size on screen at one sample per pixel height: its width
// times the sample aspect (1 where the aspect is not a positive number).
QSizeF displaySize(QSize picture, double sampleAspect);

// Where the whole picture goes at zoom 1, in client pixels: centred in its
// display proportions, black around it. The whole client when the picture
// is stretched, or when the client already has the shape of the picture,
// within a pixel each way (its display shape, or the shape of its own
// pixels, as a window fitted to the picture is), so that such a window
// shows the picture over all of it.
QRectF fittedArea(const ViewFrame& frame);

// The part of a picture on screen, and where it goes there.
class PictureZoom {
public:
    double zoom() const { return zoom_; }
    bool isZoomed() const { return zoom_ > kLeastZoom; }

    // Multiplies the zoom by `factor` (kept within 1 to 16); the picture
    // point under `point` (client pixels) stays where it is, as far as the
    // picture can then still cover the client.
    void zoomAt(const ViewFrame& frame, QPointF point, double factor);
    // The same at the middle of the client.
    void zoomAtCentre(const ViewFrame& frame, double factor);
    // Moves the picture with the pointer by `delta` client pixels, no
    // further than its edges reach the client's.
    void panBy(const ViewFrame& frame, QPointF delta);
    // Back to the whole picture.
    void reset();

    // The view for the display layer.
    PictureView view(const ViewFrame& frame) const;
    // Where the whole picture lies now, in client pixels (floating point).
    QRectF shownPicture(const ViewFrame& frame) const;
    // The picture point under a client point, in picture pixels.
    QPointF picturePoint(const ViewFrame& frame, QPointF clientPoint) const;

private:
    // The picture point at the middle of the client (as parts of the
    // picture's width and height) brought within what `frame` allows.
    QPointF clampedCentre(const ViewFrame& frame, QPointF centre) const;

    double zoom_ = kLeastZoom;
    QPointF centre_{0.5, 0.5};
};

// The overview in the client's lower right corner: the outline of the whole
// picture, and in it the part on screen.
struct Overview {
    QRect picture;
    QRect shown;
};

// Margin between the overview and the client's edges, and the overview's
// longest side (at most a quarter of the client's narrower side).
inline constexpr int kOverviewMargin = 12;
inline constexpr int kOverviewLongestSide = 160;
inline constexpr int kOverviewShortestSide = 24;

// The overview while zoomed in; none at zoom 1, without a picture, or in a
// client too small to hold one.
std::optional<Overview> overviewOf(const ViewFrame& frame, const PictureZoom& zoom);

}  // namespace halvera::display
