/*
 * Queues fills and shared-memory puts on a borrowed connection through one graphics context;
 * finish() then makes the round trip after which the image memory may be rewritten.
 */
#include "platform/display/x11_window_painter.h"

#include <cstdlib>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace halvera::display {
namespace {

constexpr std::uint8_t kPixelDepth = 24;
constexpr std::uint32_t kBlackPixel = 0;  // a true-colour visual's black

// The X protocol carries positions as signed and sizes as unsigned 16-bit values; larger ones
// would wrap.
std::int16_t coordinate(int value) { return static_cast<std::int16_t>(value); }
std::uint16_t extent(int value) { return static_cast<std::uint16_t>(value); }

}  // namespace

X11WindowPainter::X11WindowPainter(xcb_connection_t* connection, std::uint32_t window)
    : connection_(connection), window_(window), blackContext_(xcb_generate_id(connection)) {
    // Values must follow the order of the mask bits: foreground, then graphics exposures (off).
    const std::uint32_t values[] = {kBlackPixel, 0};
    xcb_create_gc(connection_, blackContext_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    if (xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr)) {
        // Without a geometry reply this stays false.
        takesPictures_ = geometry->depth == kPixelDepth;
        std::free(geometry);
    }
}

X11WindowPainter::~X11WindowPainter() {
    xcb_free_gc(connection_, blackContext_);
    xcb_flush(connection_);
}

void X11WindowPainter::fillBlack(const QRegion& region) {
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : region)
        rectangles.push_back({coordinate(r.x()), coordinate(r.y()), extent(r.width()), extent(r.height())});
    if (!rectangles.empty())
        xcb_poly_fill_rectangle(connection_, window_, blackContext_, static_cast<std::uint32_t>(rectangles.size()),
                                rectangles.data());
}

void X11WindowPainter::put(const QImage& picture, std::uint32_t segment, QPoint at) {
    // The total width is the row pitch in pixels, padding included: 7744 bytes give 1936, of which
    // a 1920-wide picture shows 1920. Offset 0 means the pixels start the segment.
    xcb_shm_put_image(connection_, window_, blackContext_, extent(static_cast<int>(picture.bytesPerLine() / 4)),
                      extent(picture.height()), 0, 0, extent(picture.width()), extent(picture.height()),
                      coordinate(at.x()), coordinate(at.y()), kPixelDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
}

void X11WindowPainter::finish() {
    // The server handles a connection's requests in order, so this reply proves the earlier ones
    // done; its content is unused.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace halvera::display
