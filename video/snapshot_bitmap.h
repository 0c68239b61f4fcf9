// Snapshots of the picture on screen as uncompressed 24-bit bitmap files:
// the conversion of the kept 4:2:0 picture to blue-green-red rows, the
// bitmap file layout, and the writer that pauses playback and saves the
// paused picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/display/picture_colours.h"

namespace halvera::playback {
class PlaybackContext;
}

namespace halvera::video {

inline constexpr std::size_t kBitmapHeaderBytes = 54;

// Bytes of one stored row: width x 3 rounded up to a multiple of 4.
std::size_t bitmapRowSize(std::int32_t width);
// Bytes of the pixel data: row size x height.
std::size_t bitmapImageSize(std::int32_t width, std::int32_t height);
// Bytes of the frame image that the conversion reads for a picture of this
// size: the luma plane, the Cr plane at width x height and the Cb plane at
// width x height + (width x height) / 4, each of (width / 2) x (height / 2)
// samples in rows of width / 2 bytes, up to the last chroma byte used.
std::size_t frameImageBytesRead(std::int32_t width, std::int32_t height);

// The file header and info header of a bottom-up 24-bit bitmap.
std::array<std::uint8_t, kBitmapHeaderBytes> bitmapHeader(std::int32_t width, std::int32_t height);

// Fills `output` (bitmapImageSize bytes) with the rows of the bitmap, bottom
// picture row first, each pixel as blue, green, red, zero filler up to the
// row size. The colours are those the screen shows: the same conversion,
// reading the values as `colours` says. False, with nothing written, when a
// size is not positive, a buffer is shorter than the picture needs or the
// conversion fails.
bool convertFrameToBgr(std::span<const std::uint8_t> frameImage, std::span<std::uint8_t> output,
                       std::int32_t width, std::int32_t height, display::PictureColours colours = {});

// A whole bitmap file for the picture in `frameImage` (header and rows);
// empty when the conversion refuses the picture.
std::vector<std::uint8_t> snapshotBitmapFile(std::span<const std::uint8_t> frameImage, std::int32_t width,
                                             std::int32_t height, display::PictureColours colours = {});

// What became of a snapshot written to a path.
struct SnapshotWrite {
    enum class Outcome {
        Written,         // the whole file was written
        NothingToWrite,  // no paused picture to save; no file was touched
        FileFailed,      // the file could not be created or written
    };
    Outcome outcome = Outcome::NothingToWrite;
    int error = 0;  // the system's error number when the file failed

    explicit operator bool() const { return outcome == Outcome::Written; }
};

// Writes the paused picture to `path`, creating or replacing the file.
// Pauses playback when it is playing and never resumes it. Nothing is
// written for a path of at most one character, without a video thread,
// unless the run is paused afterwards, or while no picture has been kept.
SnapshotWrite writeSnapshotBitmap(playback::PlaybackContext& context, const std::string& path);
// The same into a file the caller has opened for writing (and still owns).
bool writeSnapshotBitmap(playback::PlaybackContext& context, int fileDescriptor);

}  // namespace halvera::video
