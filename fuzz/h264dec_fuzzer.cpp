// The input is two bytes that choose the recording's size in macroblocks
// (1 to 4 each way), then an H.264 Annex B stream. The stream is split into
// access units as the recording maker stores them, and the units are handed
// to one decoder as the video loop hands them: at most the container's
// longest frame (CUSTOMMP4_MAX_FRAME_LENGTH) each.
// For every picture the loop's reads of the three planes are made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "container/custommp4.h"
#include "platform/h264dec/h264dec.h"
#include "tools/recmaker/h264_access_units.h"

namespace {

std::uint64_t sumOf(const std::uint8_t* plane, std::size_t bytes) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += plane[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t widthMb = 1u + (data[0] & 3u);
    const std::uint32_t heightMb = 1u + (data[1] & 3u);
    const DecoderAttributes attributes = H264DecAttributesForMacroblocks(widthMb, heightMb);
    H264DecHandle decoder = H264DecCreate(&attributes);
    if (decoder == nullptr) std::abort();

    const std::size_t area = std::size_t{widthMb} * 16 * heightMb * 16;
    volatile std::uint64_t sink = 0;
    const auto units = halvera::recmaker::splitAccessUnits(std::span<const std::uint8_t>(data + 2, size - 2));
    for (const auto& unit : units) {
        if (unit.bytes.size() > CUSTOMMP4_MAX_FRAME_LENGTH) continue;  // the reader never hands these out
        DecodedPicture picture{};
        if (H264DecAU(decoder, unit.bytes.data(), static_cast<std::uint32_t>(unit.bytes.size()), 0, &picture, 0) != 0)
            continue;
        H264DecImageEnhance(decoder, &picture, 40);
        if (picture.y == nullptr || picture.cb == nullptr || picture.cr == nullptr) std::abort();
        sink = sink + sumOf(picture.y, area) + sumOf(picture.cr, area / 4) + sumOf(picture.cb, area / 4);
    }
    H264DecDestroy(decoder);
    return 0;
}
