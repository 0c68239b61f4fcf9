// Pictures in memory that the X server reads itself (MIT-SHM): the image the
// converter writes is put on the window from where it lies, so its pixels
// are never copied again by the player. Used only on the xcb platform, on a
// local server that has the extension and the usual 32-bit pixels for depth
// 24; anywhere else there are none, and pictures take Qt's path.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace halvera::display {

// True when shared images can be made and put on windows here. Asked first
// on the GUI thread, with the application made; the answer is kept.
// HALVERA_PICTURE_OUTPUT=qt in the environment says no.
bool sharedImagesAvailable();

// The application's X connection, while shared images are available.
xcb_connection_t* sharedImageConnection();

// A 32-bit image (QImage::Format_RGB32) of `width` x `height` in a shared
// segment, rows padded as StretchConverter::makeTarget pads them and one
// spare row; a null image when none can be made. Any thread.
QImage makeSharedImage(int width, int height);

// The server's name for the segment that holds `image`; none for an image
// of ordinary memory.
std::optional<std::uint32_t> sharedSegmentOf(const QImage& image);

// The server lets go of every segment, as the last window that shows them
// goes: images still held are from then on ordinary memory.
void forgetServerSegments();

}  // namespace halvera::display
