// The one colour conversion of 4:2:0 pictures, for the screen and for
// snapshots and printing alike, so that a saved picture holds the colours
// shown. libswscale reads the Y'CbCr values with the colour description
// given (matrix and range) and rounds exactly: every channel is within
// about half a level of its value by the matrix's definition. Each chroma
// sample colours the 2 x 2 pixels it belongs to (pixel column x and row y
// take sample x / 2, y / 2), as the screen has always shown it.
//
// The packed planes hold width / 2 by height / 2 chroma samples (rounded
// down). Where the width or the height is odd, the last column or row has
// no sample of its own and takes that of the column or row before it; a
// picture one pixel wide or high has none at all and is shown grey.
//
// Keeps its scaler and planes between calls; one converter per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/exact_rgb32_rows.h"
#include "platform/display/picture_colours.h"

struct SwsContext;

namespace halvera::display {

// A 4:2:0 picture in three planes: width x height luma bytes, and chroma
// planes of width / 2 by height / 2 samples.
struct Yuv420Planes {
    const std::uint8_t* luma = nullptr;
    const std::uint8_t* cb = nullptr;
    const std::uint8_t* cr = nullptr;
    std::int32_t lumaPitch = 0;    // bytes from one luma row to the next
    std::int32_t chromaPitch = 0;  // the same in both chroma planes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A picture as red, green and blue planes of width x height bytes, rows of
// `pitch` bytes; valid until the next conversion.
struct PlanarRgb {
    const std::uint8_t* red = nullptr;
    const std::uint8_t* green = nullptr;
    const std::uint8_t* blue = nullptr;
    std::size_t pitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Sets how `scaler` reads its Y'CbCr source. False when libswscale refuses.
bool setSourceColours(SwsContext* scaler, PictureColours colours);

class PictureConverter {
public:
    PictureConverter();
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // The picture's colours; none (null planes) when the picture is empty,
    // a plane is missing or libswscale fails.
    PlanarRgb toPlanarRgb(const Yuv420Planes& picture, PictureColours colours);

    // The same as 32-bit pixels 0xffRRGGBB (QImage::Format_RGB32) in rows
    // of `pitch` bytes at `target`, which holds at least width x 4 bytes a
    // row: the same arithmetic done here, in one pass, many pixels at a time.
    bool toRgb32(const Yuv420Planes& picture, PictureColours colours, std::uint8_t* target, std::ptrdiff_t pitch);

private:
    struct ScalerDeleter {
        void operator()(SwsContext* scaler) const;
    };
    using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

    // The picture grown to an even width and height in evenPicture_.
    Yuv420Planes evenCopy(const Yuv420Planes& picture);
    bool prepareScaler(std::uint32_t width, std::uint32_t height, PictureColours colours);

    Scaler scaler_;
    std::uint32_t scalerWidth_ = 0;
    std::uint32_t scalerHeight_ = 0;
    std::optional<PictureColours> scalerColours_;  // none until set on this scaler
    std::vector<std::uint8_t> evenPicture_;
    std::vector<std::uint8_t> planarRgb_;  // green, blue and red planes, as libswscale writes them
    ExactRgbCoefficients exactCoefficients_;
    std::optional<PictureColours> exactColours_;  // none until coefficients are made
};

}  // namespace halvera::display
