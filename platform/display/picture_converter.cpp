#include "platform/display/picture_converter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "platform/display/sws_coefficients.h"

namespace halvera::display {
namespace {

constexpr std::uint8_t kNeutralChroma = 128;
constexpr std::size_t kRowAlignment = 64;

// libswscale's exact path: the picture becomes planar RGB through its
// general scaler, which works at full precision (its direct YUV-to-RGB
// converter uses tables and is off by up to 3 levels). Nearest-neighbour
// filtering keeps each chroma sample on its own 2 x 2 pixels; accurate
// rounding keeps libswscale from taking a faster, inexact path. (In
// libswscale 5.1 this path wraps a blue of twice full scale or more round
// to 0, which only codes far outside the colours a camera records make:
// limited-range luma above 235 with Cb above 240.)
constexpr int kScalerFlags = SWS_POINT | SWS_ACCURATE_RND;

std::size_t alignedRow(std::size_t bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

bool isUsable(const Yuv420Planes& picture) {
    return picture.luma && picture.cb && picture.cr && picture.width > 0 && picture.height > 0 &&
           picture.lumaPitch >= static_cast<std::int64_t>(picture.width) &&
           picture.chromaPitch >= static_cast<std::int64_t>(picture.width / 2);
}

}  // namespace

bool setSourceColours(SwsContext* scaler, PictureColours colours) {
    const int* coefficients = swsCoefficients(colours.matrix);
    const int sourceFullRange = colours.range == ColourRange::Full ? 1 : 0;
    // The target is RGB, always full range; libswscale reads no matrix for it.
    constexpr int kTargetFullRange = 1, kBrightness = 0, kContrast = 1 << 16, kSaturation = 1 << 16;
    return sws_setColorspaceDetails(scaler, coefficients, sourceFullRange, sws_getCoefficients(SWS_CS_DEFAULT),
                                    kTargetFullRange, kBrightness, kContrast, kSaturation) >= 0;
}

void PictureConverter::ScalerDeleter::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

PictureConverter::PictureConverter() = default;
PictureConverter::~PictureConverter() = default;

Yuv420Planes PictureConverter::evenCopy(const Yuv420Planes& picture) {
    const std::size_t width = picture.width, height = picture.height;
    const std::size_t evenWidth = (width + 1) / 2 * 2, evenHeight = (height + 1) / 2 * 2;
    const std::size_t chromaWidth = evenWidth / 2, chromaHeight = evenHeight / 2;
    const std::size_t heldChromaWidth = width / 2, heldChromaHeight = height / 2;
    evenPicture_.resize(evenWidth * evenHeight + 2 * chromaWidth * chromaHeight);
    std::uint8_t* const luma = evenPicture_.data();
    std::uint8_t* const cb = luma + evenWidth * evenHeight;
    std::uint8_t* const cr = cb + chromaWidth * chromaHeight;

    // The plane's rows, its last row repeated down to toHeight, each with
    // its last byte repeated out to toWidth.
    const auto copyPlane = [](std::uint8_t* to, std::size_t toWidth, std::size_t toHeight, const std::uint8_t* from,
                              std::int32_t fromPitch, std::size_t fromWidth, std::size_t fromHeight) {
        for (std::size_t row = 0; row < toHeight; ++row) {
            std::uint8_t* line = to + row * toWidth;
            std::memcpy(line, from + std::min(row, fromHeight - 1) * static_cast<std::size_t>(fromPitch), fromWidth);
            std::fill(line + fromWidth, line + toWidth, line[fromWidth - 1]);
        }
    };
    copyPlane(luma, evenWidth, evenHeight, picture.luma, picture.lumaPitch, width, height);
    if (heldChromaWidth == 0 || heldChromaHeight == 0) {
        std::fill(cb, cb + 2 * chromaWidth * chromaHeight, kNeutralChroma);
    } else {
        copyPlane(cb, chromaWidth, chromaHeight, picture.cb, picture.chromaPitch, heldChromaWidth, heldChromaHeight);
        copyPlane(cr, chromaWidth, chromaHeight, picture.cr, picture.chromaPitch, heldChromaWidth, heldChromaHeight);
    }
    const auto evenPitch = static_cast<std::int32_t>(evenWidth);
    return {luma, cb, cr, evenPitch, evenPitch / 2, static_cast<std::uint32_t>(evenWidth),
            static_cast<std::uint32_t>(evenHeight)};
}

bool PictureConverter::prepareScaler(std::uint32_t width, std::uint32_t height, PictureColours colours) {
    if (!scaler_ || scalerWidth_ != width || scalerHeight_ != height) {
        scalerColours_.reset();
        scaler_.reset(sws_getContext(static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_YUV420P,
                                     static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_GBRP, kScalerFlags,
                                     nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        scalerWidth_ = width;
        scalerHeight_ = height;
    }
    if (scalerColours_ != colours) {
        if (!setSourceColours(scaler_.get(), colours)) {
            scaler_.reset();
            return false;
        }
        scalerColours_ = colours;
    }
    return true;
}

PlanarRgb PictureConverter::toPlanarRgb(const Yuv420Planes& picture, PictureColours colours) {
    if (!isUsable(picture)) return {};
    // libswscale's own handling of odd sizes spreads the chroma rows over
    // the picture instead of giving each to its two rows: odd pictures are
    // converted at the next even size, of which the picture is the top left.
    const bool even = picture.width % 2 == 0 && picture.height % 2 == 0;
    const Yuv420Planes source = even ? picture : evenCopy(picture);
    if (!prepareScaler(source.width, source.height, colours)) return {};

    const std::size_t pitch = alignedRow(source.width);
    const std::size_t plane = pitch * source.height;
    planarRgb_.resize(3 * plane);
    std::uint8_t* const green = planarRgb_.data();
    const std::uint8_t* const planes[3] = {source.luma, source.cb, source.cr};
    const int pitches[3] = {source.lumaPitch, source.chromaPitch, source.chromaPitch};
    std::uint8_t* const targets[3] = {green, green + plane, green + 2 * plane};  // libswscale's order: G, B, R
    const int targetPitches[3] = {static_cast<int>(pitch), static_cast<int>(pitch), static_cast<int>(pitch)};
    const int rows = static_cast<int>(source.height);
    if (sws_scale(scaler_.get(), planes, pitches, 0, rows, targets, targetPitches) != rows) return {};
    return {targets[2], targets[0], targets[1], pitch, picture.width, picture.height};
}

bool PictureConverter::toRgb32(const Yuv420Planes& picture, PictureColours colours, std::uint8_t* target,
                               std::ptrdiff_t pitch) {
    if (!target || !isUsable(picture)) return false;
    // Odd pictures read their chroma from the same even copy as above.
    const bool even = picture.width % 2 == 0 && picture.height % 2 == 0;
    const Yuv420Planes source = even ? picture : evenCopy(picture);
    if (exactColours_ != colours) {
        exactCoefficients_ = exactRgbCoefficients(colours);
        exactColours_ = colours;
    }
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::size_t chromaRow = std::size_t{y / 2} * static_cast<std::size_t>(source.chromaPitch);
        exactRgb32Row(exactCoefficients_, source.luma + std::size_t{y} * static_cast<std::size_t>(source.lumaPitch),
                      source.cb + chromaRow, source.cr + chromaRow, picture.width,
                      target + static_cast<std::ptrdiff_t>(y) * pitch);
    }
    return true;
}

}  // namespace halvera::display
