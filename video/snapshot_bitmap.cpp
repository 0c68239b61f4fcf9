/*
 * Turns the paused picture of a playback run into a 24-bit bitmap in memory and writes it to a
 * path or to a descriptor the caller owns. Both writers share one route: pause if playing, copy
 * the kept planes under their lock, convert them behind a header, and only then hand the finished
 * bytes to a save step. Output is thus touched only once a complete bitmap exists, and a pause
 * made on the way stays in force.
 */
#include "video/snapshot_bitmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "platform/display/picture_converter.h"
#include "playback/playback_context.h"

namespace halvera::video {
namespace {

using playback::PlayState;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

// Lowest byte first whatever the machine's own order: 70 in 4 bytes becomes 70, 0, 0, 0. `bytes`
// must not exceed 4, the width of `value`.
void putLittleEndian(std::uint8_t* at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 0 when every byte was written, else the system's error number.
int writeWhole(int fileDescriptor, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fileDescriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // With no progress and no errno to report, the loop could spin forever, so this ends it
        // with an error.
        if (written == 0) return ENOSPC;
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

// Widens each side before multiplying, since 50000 x 50000 = 2500000000 overflows a signed 32-bit
// product. Callers rule out negative sides first, which would become huge values.
std::size_t pictureArea(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The paused picture as a bitmap file, on the window thread (pausing first
// when playing). Nothing without a run, when the run is not
// paused afterwards, or while no picture is kept.
std::optional<std::vector<std::uint8_t>> pausedPictureFile(playback::PlaybackContext& context) {
    if (context.state() == PlayState::Playing) context.togglePause();
    // The state is read afresh, so a toggle that did not lead to a pause ends here.
    if (context.state() != PlayState::Paused || context.frameImage().frameImageBytes() == 0) return {};
    try {
        // The picture is copied under the frame image's own lock, which the
        // video loop holds while it stores a picture: the copy is always one
        // whole picture with its own size, even when the loop was storing a
        // picture it decoded just before the pause took effect, and in a
        // recording whose picture size changes. Bytes past the kept picture
        // read as zero.
        std::vector<std::uint8_t> picture;
        playback::FrameImage::Kept kept;
        context.frameImage().readPicture([&picture, &kept](std::span<const std::uint8_t> bytes,
                                                         const playback::FrameImage::Kept& keptNow) {
            picture.assign(bytes.begin(), bytes.end());
            kept = keptNow;
        });
        const auto width = static_cast<std::int32_t>(kept.width);
        const auto height = static_cast<std::int32_t>(kept.height);
        if (width <= 0 || height <= 0 || pictureArea(width, height) > playback::FrameImage::largestArea) return {};
        // Only ever grows the copy, so that the length test in convertFrameToBgr passes even when
        // fewer bytes were kept than the size calls for.
        picture.resize(std::max(picture.size(), frameImageBytesRead(width, height)), 0);
        std::vector<std::uint8_t> file = snapshotBitmapFile(picture, width, height, kept.colours);
        if (file.empty()) return {};
        return file;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Expects 0 or a system error number from saveFile. The early returns give a default
// SnapshotWrite, which means NothingToWrite, and come before saveFile runs, so no output has been
// opened or changed by then.
template <class SaveFile>
SnapshotWrite writePausedPicture(playback::PlaybackContext& context, SaveFile&& saveFile) {
    if (!context.hasVideoThread()) return {};
    const std::optional<std::vector<std::uint8_t>> file = pausedPictureFile(context);
    if (!file) return {};
    const int error = saveFile(std::span<const std::uint8_t>(*file));
    if (error != 0) return {SnapshotWrite::Outcome::FileFailed, error};
    return {SnapshotWrite::Outcome::Written, 0};
}

}  // namespace

// Adding 3 before the whole-number division rounds up: width 5 needs 15 bytes, (15 + 3) / 4 = 4,
// times 4 gives 16. Width 4 needs 12 and stays 12.
std::size_t bitmapRowSize(std::int32_t width) {
    if (width <= 0) return 0;
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

std::size_t bitmapImageSize(std::int32_t width, std::int32_t height) {
    if (height <= 0) return 0;
    return bitmapRowSize(width) * static_cast<std::size_t>(height);
}

// The last term is the Cb plane, which starts at area + area / 4. For 5 x 3 the area is 15, Cb
// starts at 15 + 3 = 18 and holds 2 x 1 samples, so 20 bytes are read.
std::size_t frameImageBytesRead(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const std::size_t area = pictureArea(width, height);
    return area + area / 4 + static_cast<std::size_t>(width / 2) * static_cast<std::size_t>(height / 2);
}

std::array<std::uint8_t, kBitmapHeaderBytes> bitmapHeader(std::int32_t width, std::int32_t height) {
    const auto imageSize = static_cast<std::uint32_t>(bitmapImageSize(width, height));
    std::array<std::uint8_t, kBitmapHeaderBytes> header{};
    std::uint8_t* file = header.data();
    file[0] = 'B';
    file[1] = 'M';
    // Size of the whole file: a 2 x 2 picture has rows of 8 bytes, so 54 + 16 = 70. The sum must
    // fit 32 bits, which snapshotBitmapFile checks beforehand.
    putLittleEndian(file + 2, static_cast<std::uint32_t>(kBitmapHeaderBytes) + imageSize, 4);
    putLittleEndian(file + 10, static_cast<std::uint32_t>(kBitmapHeaderBytes), 4);
    std::uint8_t* info = file + kFileHeaderBytes;
    putLittleEndian(info + 0, static_cast<std::uint32_t>(kInfoHeaderBytes), 4);
    putLittleEndian(info + 4, static_cast<std::uint32_t>(width), 4);
    // A positive height marks the rows as stored bottom row first, the order convertFrameToBgr
    // writes.
    putLittleEndian(info + 8, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(info + 12, 1, 2);   // planes
    putLittleEndian(info + 14, 24, 2);  // bits per pixel
    putLittleEndian(info + 20, imageSize, 4);
    return header;  // compression, pixels per metre and colour counts stay 0
}

bool convertFrameToBgr(std::span<const std::uint8_t> frameImage, std::span<std::uint8_t> output,
                       std::int32_t width, std::int32_t height, display::PictureColours colours) {
    if (width <= 0 || height <= 0) return false;
    if (frameImage.size() < frameImageBytesRead(width, height)) return false;
    const std::size_t rowSize = bitmapRowSize(width);
    if (output.size() < rowSize * static_cast<std::size_t>(height)) return false;

    // The kept planes: luma, then Cr, then Cb.
    const std::size_t area = pictureArea(width, height);
    const std::uint8_t* const luma = frameImage.data();
    const display::Yuv420Planes picture{.luma = luma,
                                        .cb = luma + area + area / 4,
                                        .cr = luma + area,
                                        .lumaPitch = width,
                                        .chromaPitch = width / 2,
                                        .width = static_cast<std::uint32_t>(width),
                                        .height = static_cast<std::uint32_t>(height)};
    display::PictureConverter converter;
    const display::PlanarRgb rgb = converter.toPlanarRgb(picture, colours);
    if (rgb.red == nullptr) return false;

    const auto columns = static_cast<std::size_t>(width);
    for (std::int32_t k = 0; k < height; ++k) {
        // Turns the picture upside down: with height 3, output row 0 comes from picture row 2.
        // Source rows are stepped by the converter's own pitch, not by the width.
        const std::size_t from = static_cast<std::size_t>(height - 1 - k) * rgb.pitch;
        std::uint8_t* row = output.data() + static_cast<std::size_t>(k) * rowSize;
        for (std::size_t x = 0; x < columns; ++x) {
            row[3 * x] = rgb.blue[from + x];
            row[3 * x + 1] = rgb.green[from + x];
            row[3 * x + 2] = rgb.red[from + x];
        }
        std::memset(row + 3 * columns, 0, rowSize - 3 * columns);
    }
    return true;
}

std::vector<std::uint8_t> snapshotBitmapFile(std::span<const std::uint8_t> frameImage, std::int32_t width,
                                             std::int32_t height, display::PictureColours colours) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t imageSize = bitmapImageSize(width, height);
    // The header stores sizes in 32 bits, so a larger file is refused before its memory is taken.
    if (imageSize > 0xFFFFFFFFu - kBitmapHeaderBytes) return {};
    std::vector<std::uint8_t> file(kBitmapHeaderBytes + imageSize);
    const auto header = bitmapHeader(width, height);
    std::copy(header.begin(), header.end(), file.begin());
    if (!convertFrameToBgr(frameImage, std::span(file).subspan(kBitmapHeaderBytes), width, height, colours))
        return {};
    return file;
}

SnapshotWrite writeSnapshotBitmap(playback::PlaybackContext& context, const std::string& path) {
    if (path.size() <= 1) return {};
    return writePausedPicture(context, [&path](std::span<const std::uint8_t> file) {
        // Opened only now that the bytes are ready, since O_TRUNC empties an existing file at
        // once.
        const int fileDescriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fileDescriptor < 0) return errno;
        const int writeError = writeWhole(fileDescriptor, file);
        // Closing can report a late write error, so its result counts too, but an earlier write
        // error takes precedence.
        const int closeError = ::close(fileDescriptor) == 0 ? 0 : errno;
        return writeError != 0 ? writeError : closeError;
    });
}

bool writeSnapshotBitmap(playback::PlaybackContext& context, int fileDescriptor) {
    if (fileDescriptor < 0) return false;
    // The descriptor is left open for its owner. Bytes go in from its current position, and a
    // failure midway leaves those already written.
    return static_cast<bool>(writePausedPicture(context, [fileDescriptor](std::span<const std::uint8_t> file) {
        return writeWhole(fileDescriptor, file);
    }));
}

}  // namespace halvera::video
