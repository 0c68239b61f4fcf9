#include "tools/thumbnailer/first_picture.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "container/custommp4.h"
#include "container/custommp4_file.h"
#include "container/custommp4_inspect.h"
#include "platform/h264dec/h264dec.h"
#include "platform/h264dec/h264dec_owner.h"
#include "platform/h264dec/picture_order.h"

namespace halvera::thumbnailer {
namespace {

constexpr std::uint32_t kMaxSide = 4096;

// Copies the decoded planes, cut to even sides so that the chroma planes
// are exactly a quarter of the luma plane.
Picture copyPicture(const DecodedPicture& decoded) {
    Picture picture;
    picture.width = decoded.width & ~1u;
    picture.height = decoded.height & ~1u;
    const std::uint32_t chromaWidth = picture.width / 2, chromaHeight = picture.height / 2;
    picture.y.resize(std::size_t{picture.width} * picture.height);
    picture.cb.resize(std::size_t{chromaWidth} * chromaHeight);
    picture.cr.resize(picture.cb.size());
    for (std::uint32_t row = 0; row < picture.height; ++row)
        std::memcpy(picture.y.data() + std::size_t{row} * picture.width, decoded.y + std::size_t{row} * decoded.width,
                    picture.width);
    const std::uint32_t decodedChromaWidth = decoded.width / 2;
    for (std::uint32_t row = 0; row < chromaHeight; ++row) {
        std::memcpy(picture.cb.data() + std::size_t{row} * chromaWidth,
                    decoded.cb + std::size_t{row} * decodedChromaWidth, chromaWidth);
        std::memcpy(picture.cr.data() + std::size_t{row} * chromaWidth,
                    decoded.cr + std::size_t{row} * decodedChromaWidth, chromaWidth);
    }
    return picture;
}

// Reads the video frames from the reader's place on, within the search's
// limits of frames, bytes and time, and hands each to `take` until it
// answers true; false when the limits or the frames ran out first.
template <typename Take>
bool readFramesWithinLimits(CustomMp4File* file, const SearchLimits& limits,
                            std::chrono::steady_clock::time_point deadline, Take take) {
    const std::uint32_t frames = std::min(custommp4_get_video_frame_count(file), limits.maxFrames);
    const std::uint32_t capacity = custommp4::videoFrameBufferSize(file);
    std::vector<std::uint8_t> buffer(capacity);
    std::uint64_t bytesRead = 0;
    for (std::uint32_t n = 0; n < frames; ++n) {
        if (bytesRead >= limits.maxBytes || std::chrono::steady_clock::now() >= deadline) break;
        std::uint32_t timeStamp = 0, delta = 0;
        std::uint8_t frameType = 0;
        const std::uint32_t length =
            custommp4_read_video_frame(file, buffer.data(), capacity, &timeStamp, &delta, &frameType);
        if (length == 0) continue;
        bytesRead += length;
        if (take(std::span<const std::uint8_t>(buffer.data(), length))) return true;
    }
    return false;
}

// The picture size from the stream's sequence parameter set, found within
// the search's limits; the header's size only when the stream gives none,
// since recorders' headers can be wrong.
std::pair<std::uint32_t, std::uint32_t> pictureSize(CustomMp4File* file, const SearchLimits& limits,
                                                    std::chrono::steady_clock::time_point deadline) {
    h264dec::PictureOrderParser parser({});
    std::pair<std::uint32_t, std::uint32_t> size{custommp4_get_width(file), custommp4_get_height(file)};
    readFramesWithinLimits(file, limits, deadline, [&](std::span<const std::uint8_t> unit) {
        const auto parsed = parser.parse(unit);
        if (parsed.width <= 0 || parsed.height <= 0) return false;
        size = {static_cast<std::uint32_t>(parsed.width), static_cast<std::uint32_t>(parsed.height)};
        return true;
    });
    return size;
}

}  // namespace

PictureSearch firstPicture(const std::string& path, const SearchLimits& limits) {
    const auto deadline = std::chrono::steady_clock::now() + limits.maxTime;
    custommp4::OwnedFile file = custommp4::openForReading(path);
    PictureSearch search;
    search.opened = file != nullptr;
    if (!file) return search;
    const auto [width, height] = pictureSize(file.get(), limits, deadline);
    if (width < 2 || height < 2 || width > kMaxSide || height > kMaxSide) return search;
    custommp4::setNextVideoFrame(file.get(), 0);

    // The decoder's own attributes for the size, compared as it compares
    // every picture it makes (1080 lines are 67 whole macroblocks).
    const DecoderAttributes attributes = H264DecAttributesForSize(width, height);
    h264dec::OwnedDecoder decoder(H264DecCreate(&attributes));
    if (!decoder) return search;

    std::optional<Picture>& picture = search.picture;
    readFramesWithinLimits(file.get(), limits, deadline, [&](std::span<const std::uint8_t> unit) {
        DecodedPicture decoded{};
        if (H264DecAU(decoder.get(), unit.data(), static_cast<std::uint32_t>(unit.size()), 0, &decoded, 0) != 0)
            return false;
        if (decoded.y == nullptr || decoded.cb == nullptr || decoded.cr == nullptr) return false;
        if (decoded.width < 2 || decoded.height < 2 || decoded.width > kMaxSide || decoded.height > kMaxSide)
            return false;
        picture = copyPicture(decoded);
        return true;
    });
    return search;
}

}  // namespace halvera::thumbnailer
