#include "video/snapshot_bitmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "playback/playback_context.h"

namespace halvera::video {
namespace {

using playback::PlayState;
using Hold = std::lock_guard<std::recursive_mutex>;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

// Each colour term depends on one plane value only, so the products are
// taken once per value; the sums below are the same double operations, in
// the same order, as evaluating the formulas pixel by pixel. Blue and red
// depend on two values each, so their truncated and clamped results are
// kept whole, for every luma value under every chroma value.
struct ColourTerms {
    double luma[256];     // 1.164 x (Y - 16)
    double greenCr[256];  // 0.38 x (Cr - 128)
    double greenCb[256];  // 0.813 x (Cb - 128)
    std::uint8_t blue[256][256];  // [Cb][Y]: L + 1.159 x (Cb - 128)
    std::uint8_t red[256][256];   // [Cr][Y]: L + 2.018 x (Cr - 128)
};

// Truncated toward zero, then clamped to 0..255 (clamping first gives the
// same byte and needs no branch).
std::uint8_t toChannel(double value) {
    return static_cast<std::uint8_t>(static_cast<int>(std::min(std::max(value, 0.0), 255.0)));
}

std::unique_ptr<const ColourTerms> makeColourTerms() {
    auto terms = std::make_unique<ColourTerms>();
    double blueCb[256];
    double redCr[256];
    for (int value = 0; value < 256; ++value) {
        const double fromBlack = value - 16;
        const double fromGrey = value - 128;
        terms->luma[value] = 1.164 * fromBlack;
        blueCb[value] = 1.159 * fromGrey;
        terms->greenCr[value] = 0.38 * fromGrey;
        terms->greenCb[value] = 0.813 * fromGrey;
        redCr[value] = 2.018 * fromGrey;
    }
    for (int chroma = 0; chroma < 256; ++chroma) {
        for (int luma = 0; luma < 256; ++luma) {
            terms->blue[chroma][luma] = toChannel(terms->luma[luma] + blueCb[chroma]);
            terms->red[chroma][luma] = toChannel(terms->luma[luma] + redCr[chroma]);
        }
    }
    return terms;
}

const ColourTerms& colourTerms() {
    static const std::unique_ptr<const ColourTerms> terms = makeColourTerms();
    return *terms;
}

void putLittleEndian(std::uint8_t* at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 0 when every byte was written, else the system's error number.
int writeWhole(int fileDescriptor, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fileDescriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

std::size_t pictureArea(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The paused picture as a bitmap file, taken with both playback locks held
// (pausing first when playing). Nothing without a run, when the run is not
// paused afterwards, or while no picture is kept.
std::optional<std::vector<std::uint8_t>> pausedPictureFile(playback::PlaybackContext& context) {
    if (context.playState.load() == PlayState::Playing) context.togglePause();
    if (context.playState.load() != PlayState::Paused || context.frameImage.frameImageBytes() == 0) return {};
    const std::int32_t width = context.videoWidth.load();
    const std::int32_t height = context.videoHeight.load();
    if (width <= 0 || height <= 0 || pictureArea(width, height) > playback::FrameImage::largestArea) return {};
    try {
        // The picture is copied under the frame image's own lock, which the
        // video loop holds while it stores a picture: the copy is always one
        // whole picture, even when the loop was storing a picture it decoded
        // just before the pause took effect. Bytes past the kept picture,
        // which odd sizes reach, read as zero.
        std::vector<std::uint8_t> picture;
        context.frameImage.read([&picture](std::span<const std::uint8_t> kept) {
            picture.assign(kept.begin(), kept.end());
        });
        picture.resize(std::max(picture.size(), frameImageBytesRead(width, height)), 0);
        std::vector<std::uint8_t> file = snapshotBitmapFile(picture, width, height);
        if (file.empty()) return {};
        return file;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

template <class SaveFile>
SnapshotWrite writePausedPicture(playback::PlaybackContext& context, SaveFile&& saveFile) {
    if (!context.hasVideoThread()) return {};
    const Hold holdVideo(context.videoLock);
    const Hold holdAudio(context.audioLock);
    const std::optional<std::vector<std::uint8_t>> file = pausedPictureFile(context);
    if (!file) return {};
    const int error = saveFile(std::span<const std::uint8_t>(*file));
    if (error != 0) return {SnapshotWrite::Outcome::FileFailed, error};
    return {SnapshotWrite::Outcome::Written, 0};
}

}  // namespace

std::size_t bitmapRowSize(std::int32_t width) {
    if (width <= 0) return 0;
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

std::size_t bitmapImageSize(std::int32_t width, std::int32_t height) {
    if (height <= 0) return 0;
    return bitmapRowSize(width) * static_cast<std::size_t>(height);
}

std::size_t frameImageBytesRead(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const std::size_t area = pictureArea(width, height);
    const std::size_t lastChroma = static_cast<std::size_t>((height - 1) / 2) * static_cast<std::size_t>(width / 2) +
                                   static_cast<std::size_t>((width - 1) / 2);
    return area + area / 4 + lastChroma + 1;
}

std::array<std::uint8_t, kBitmapHeaderBytes> bitmapHeader(std::int32_t width, std::int32_t height) {
    const auto imageSize = static_cast<std::uint32_t>(bitmapImageSize(width, height));
    std::array<std::uint8_t, kBitmapHeaderBytes> header{};
    std::uint8_t* file = header.data();
    file[0] = 'B';
    file[1] = 'M';
    putLittleEndian(file + 2, static_cast<std::uint32_t>(kBitmapHeaderBytes) + imageSize, 4);
    putLittleEndian(file + 10, static_cast<std::uint32_t>(kBitmapHeaderBytes), 4);
    std::uint8_t* info = file + kFileHeaderBytes;
    putLittleEndian(info + 0, static_cast<std::uint32_t>(kInfoHeaderBytes), 4);
    putLittleEndian(info + 4, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(info + 8, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(info + 12, 1, 2);   // planes
    putLittleEndian(info + 14, 24, 2);  // bits per pixel
    putLittleEndian(info + 20, imageSize, 4);
    return header;  // compression, pixels per metre and colour counts stay 0
}

bool convertFrameToBgr(std::span<const std::uint8_t> frameImage, std::span<std::uint8_t> output,
                       std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return false;
    if (frameImage.size() < frameImageBytesRead(width, height)) return false;
    const std::size_t rowSize = bitmapRowSize(width);
    if (output.size() < rowSize * static_cast<std::size_t>(height)) return false;

    const ColourTerms& terms = colourTerms();
    const auto columns = static_cast<std::size_t>(width);
    const std::size_t area = pictureArea(width, height);
    const std::size_t chromaWidth = columns / 2;
    const std::uint8_t* lumaPlane = frameImage.data();
    const std::uint8_t* crPlane = lumaPlane + area;
    const std::uint8_t* cbPlane = crPlane + area / 4;
    for (std::int32_t k = 0; k < height; ++k) {
        const auto y = static_cast<std::size_t>(height - 1 - k);
        const std::uint8_t* luma = lumaPlane + y * columns;
        const std::uint8_t* cr = crPlane + (y / 2) * chromaWidth;
        const std::uint8_t* cb = cbPlane + (y / 2) * chromaWidth;
        std::uint8_t* row = output.data() + static_cast<std::size_t>(k) * rowSize;
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint8_t lumaValue = luma[x];
            const std::uint8_t crValue = cr[x / 2];
            const std::uint8_t cbValue = cb[x / 2];
            row[3 * x] = terms.blue[cbValue][lumaValue];
            row[3 * x + 1] = toChannel(terms.luma[lumaValue] - terms.greenCr[crValue] - terms.greenCb[cbValue]);
            row[3 * x + 2] = terms.red[crValue][lumaValue];
        }
        std::memset(row + 3 * columns, 0, rowSize - 3 * columns);
    }
    return true;
}

std::vector<std::uint8_t> snapshotBitmapFile(std::span<const std::uint8_t> frameImage, std::int32_t width,
                                             std::int32_t height) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t imageSize = bitmapImageSize(width, height);
    if (imageSize > 0xFFFFFFFFu - kBitmapHeaderBytes) return {};
    std::vector<std::uint8_t> file(kBitmapHeaderBytes + imageSize);
    const auto header = bitmapHeader(width, height);
    std::copy(header.begin(), header.end(), file.begin());
    if (!convertFrameToBgr(frameImage, std::span(file).subspan(kBitmapHeaderBytes), width, height)) return {};
    return file;
}

SnapshotWrite writeSnapshotBitmap(playback::PlaybackContext& context, const std::string& path) {
    if (path.size() <= 1) return {};
    return writePausedPicture(context, [&path](std::span<const std::uint8_t> file) {
        const int fileDescriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fileDescriptor < 0) return errno;
        const int writeError = writeWhole(fileDescriptor, file);
        const int closeError = ::close(fileDescriptor) == 0 ? 0 : errno;
        return writeError != 0 ? writeError : closeError;
    });
}

bool writeSnapshotBitmap(playback::PlaybackContext& context, int fileDescriptor) {
    if (fileDescriptor < 0) return false;
    return static_cast<bool>(writePausedPicture(context, [fileDescriptor](std::span<const std::uint8_t> file) {
        return writeWhole(fileDescriptor, file);
    }));
}

}  // namespace halvera::video
