// One pass from the decoder's planes to the painted image: a picture held
// by reference, with the decoder's padded rows, is shown exactly as the
// same picture copied into the surface is, pixel for pixel, at every size;
// the kept image and the snapshot made of it are the same bytes; and a
// view other than the whole picture over the whole client converts the
// part it shows into its own area.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <ostream>
#include <random>
#include <vector>

#include "platform/display/picture_converter.h"
#include "platform/h264dec/h264dec.h"
#include "platform/h264dec/kept_picture.h"
#include "platform/display/picture_planes.h"
#include "platform/display/stretch_converter.h"
#include "playback/frame_image.h"
#include "tests/display/capturing_window.h"
#include "tests/display/test_colours.h"
#include "video/snapshot_bitmap.h"
#include "video/video_presenter.h"

namespace halvera::video {
namespace {

using display::PicturePlanes;

// A picture of noise in tightly packed planes and the same picture with
// rows padded as libavcodec pads them (to 64 bytes, and 32 beyond), held
// by a keeper.
struct NoisePicture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> luma, cr, cb;  // packed
    std::shared_ptr<std::vector<std::uint8_t>> padded;
    PicturePlanes byReference;
};

// The padded planes, held by reference, of a picture whose packed planes
// are set.
void holdByReference(NoisePicture& p) {
    const std::uint32_t width = p.width, height = p.height;
    const std::size_t chromaWidth = width / 2, chromaRows = height / 2;

    const std::size_t lumaPitch = (width + 63) / 64 * 64 + 32, chromaPitch = lumaPitch / 2;
    // Chroma planes of (height + 1) / 2 rows, as libavcodec makes them.
    const std::size_t lumaBytes = lumaPitch * height, chromaBytes = chromaPitch * ((height + 1) / 2);
    p.padded = std::make_shared<std::vector<std::uint8_t>>(lumaBytes + 2 * chromaBytes, 0xEE);
    std::uint8_t* const luma = p.padded->data();
    std::uint8_t* const cr = luma + lumaBytes;
    std::uint8_t* const cb = cr + chromaBytes;
    for (std::size_t y = 0; y < height; ++y) std::memcpy(luma + y * lumaPitch, &p.luma[y * width], width);
    for (std::size_t y = 0; y < chromaRows; ++y) {
        std::memcpy(cr + y * chromaPitch, &p.cr[y * chromaWidth], chromaWidth);
        std::memcpy(cb + y * chromaPitch, &p.cb[y * chromaWidth], chromaWidth);
    }
    p.byReference.luma = luma;
    p.byReference.cr = cr;
    p.byReference.cb = cb;
    p.byReference.lumaPitch = static_cast<std::int32_t>(lumaPitch);
    p.byReference.chromaPitch = static_cast<std::int32_t>(chromaPitch);
    p.byReference.width = width;
    p.byReference.height = height;
    p.byReference.keeper = p.padded;
}

NoisePicture makeNoise(std::uint32_t width, std::uint32_t height, unsigned seed) {
    NoisePicture p;
    p.width = width;
    p.height = height;
    const std::size_t area = std::size_t{width} * height, chroma = (width / 2) * std::size_t{height / 2};
    std::mt19937 random(seed);
    // Chroma planes of a quarter of the area, as the decoder's packed planes
    // are long: zeros after the samples of a picture of odd size.
    const auto noise = [&](std::size_t samples, std::size_t bytes) {
        std::vector<std::uint8_t> plane(bytes, 0);
        for (std::size_t at = 0; at < samples; ++at) plane[at] = static_cast<std::uint8_t>(16 + random() % 224);
        return plane;
    };
    p.luma = noise(area, area);
    p.cr = noise(chroma, std::max(chroma, area / 4));
    p.cb = noise(chroma, std::max(chroma, area / 4));
    holdByReference(p);
    return p;
}

// Blocks of 16 x 16 pixels in the four test colours, each block's colour
// given by blockColour(column, row).
const test::TestColour& blockColour(int column, int row) {
    static const test::TestColour* const colours[] = {&test::kRed, &test::kGreen, &test::kBlue, &test::kWhite};
    return *colours[(column + 3 * row) % 4];
}

NoisePicture makeBlocks(std::uint32_t width, std::uint32_t height) {
    NoisePicture p;
    p.width = width;
    p.height = height;
    p.luma.resize(std::size_t{width} * height);
    p.cr.resize(std::size_t{width / 2} * (height / 2));
    p.cb.resize(p.cr.size());
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const test::TestColour& colour = blockColour(int(x / 16), int(y / 16));
            p.luma[y * width + x] = colour.y;
            if (x % 2 == 0 && y % 2 == 0 && x / 2 < width / 2 && y / 2 < height / 2) {
                p.cr[(y / 2) * (width / 2) + x / 2] = colour.cr;
                p.cb[(y / 2) * (width / 2) + x / 2] = colour.cb;
            }
        }
    holdByReference(p);
    return p;
}

// The picture as the snapshot's conversion makes it, at its own size.
QImage exactRgb(const NoisePicture& p, display::PictureColours colours) {
    display::PictureConverter converter;
    QImage image(static_cast<int>(p.width), static_cast<int>(p.height), QImage::Format_RGB32);
    const display::Yuv420Planes planes{p.luma.data(),
                                       p.cb.data(),
                                       p.cr.data(),
                                       static_cast<std::int32_t>(p.width),
                                       static_cast<std::int32_t>(p.width / 2),
                                       p.width,
                                       p.height};
    EXPECT_TRUE(converter.toRgb32(planes, colours, image.bits(), image.bytesPerLine()));
    return image;
}

// The same pixels, whatever the rows' padding.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

struct SizeCase {
    std::uint32_t width, height;
    int clientWidth, clientHeight;  // 0: the picture's own size
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
    if (c.clientWidth) *out << " over " << c.clientWidth << "x" << c.clientHeight;
}

class OnePass : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OnePass, APictureByReferenceShowsAsTheSamePictureCopied) {
    const SizeCase& c = GetParam();
    const QSize client = c.clientWidth ? QSize(c.clientWidth, c.clientHeight)
                                       : QSize(static_cast<int>(c.width), static_cast<int>(c.height));
    const NoisePicture picture = makeNoise(c.width, c.height, c.width * 31 + c.height);
    const display::PictureColours colours{display::ColourMatrix::Bt709, display::ColourRange::Limited};

    test::CapturingWindow copiedWindow(client), referencedWindow(client);
    VideoPresenter copied, referenced;
    ASSERT_TRUE(copied.create(SurfaceFormat::Yv12, copiedWindow.handle(), c.width, c.height));
    ASSERT_TRUE(referenced.create(SurfaceFormat::Yv12, referencedWindow.handle(), c.width, c.height));
    ASSERT_EQ(copied.present(picture.luma.data(), picture.cr.data(), picture.cb.data(), colours), 1);
    ASSERT_EQ(referenced.present(picture.byReference, colours), 1);

    const QImage fromCopy = copiedWindow.lastPicture(), fromReference = referencedWindow.lastPicture();
    ASSERT_EQ(fromReference.size(), client);
    EXPECT_EQ(referencedWindow.lastArea(), QRect(QPoint(0, 0), client));
    EXPECT_TRUE(samePixels(fromCopy, fromReference));
    if (client == QSize(static_cast<int>(c.width), static_cast<int>(c.height))) {
        EXPECT_TRUE(samePixels(fromReference, exactRgb(picture, colours))) << "the snapshot's colours";
    }

    // The same picture again in the same view is not converted again.
    ASSERT_EQ(referenced.present(picture.byReference, colours), 1);
    EXPECT_EQ(referencedWindow.pictureCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnePass,
                         ::testing::Values(SizeCase{64, 48, 0, 0}, SizeCase{63, 47, 0, 0}, SizeCase{17, 9, 0, 0},
                                           SizeCase{2, 2, 0, 0}, SizeCase{3, 3, 0, 0}, SizeCase{352, 288, 0, 0},
                                           SizeCase{704, 576, 0, 0}, SizeCase{1920, 1080, 0, 0},
                                           SizeCase{1920, 1080, 1278, 719}, SizeCase{704, 576, 708, 580},
                                           SizeCase{704, 576, 700, 572}, SizeCase{90, 38, 400, 300}));

// The kept image of a picture held by reference reads as the picture
// copied does, byte for byte, and so do the snapshot files made of it.
TEST(OnePassKept, TheKeptPictureAndItsSnapshotAreTheBytesOfTheCopy) {
    for (const auto& [width, height] : {std::pair{704u, 576u}, std::pair{63u, 47u}, std::pair{1920u, 1080u}}) {
        const NoisePicture picture = makeNoise(width, height, width);
        playback::FrameImage copied, referenced;
        copied.store(picture.luma.data(), picture.cr.data(), picture.cb.data(), width, height);
        referenced.keep(picture.byReference);
        EXPECT_EQ(referenced.frameImageBytes(), copied.frameImageBytes()) << width << "x" << height;
        const auto bytesOf = [](const playback::FrameImage& image) {
            return image.read([](std::span<const std::uint8_t> bytes) {
                return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
            });
        };
        const std::vector<std::uint8_t> fromCopy = bytesOf(copied), fromReference = bytesOf(referenced);
        EXPECT_EQ(fromReference, fromCopy) << width << "x" << height;
        const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
        EXPECT_EQ(snapshotBitmapFile(fromReference, w, h), snapshotBitmapFile(fromCopy, w, h)) << width << "x" << height;
        // Read again: the same bytes, laid out once.
        EXPECT_EQ(bytesOf(referenced), fromCopy) << width << "x" << height;
    }
}

// One picture decoded from a stream of each size, once packed and once as
// decoded, with libavcodec's own padded rows: the planes hold the same
// samples, the screen shows the same pixels and the kept bytes are the same.
TEST(OnePassDecoded, PlanesAsDecodedShowAndKeepAsThePackedOnes) {
    bool paddedRows = false;
    for (const auto& [width, height] :
         {std::pair{90u, 38u}, std::pair{176u, 120u}, std::pair{704u, 576u}, std::pair{1920u, 1080u}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::ifstream file(std::string(HALVERA_VIDEO_FIXTURES) + "/size_" + size + ".264", std::ios::binary);
        ASSERT_TRUE(file) << size;
        const std::vector<std::uint8_t> unit{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const auto length = static_cast<std::uint32_t>(unit.size());

        const DecoderAttributes packedAttributes = H264DecAttributesFollowingSize(width, height);
        const DecoderAttributes asDecodedAttributes = H264DecAttributesWithPlanesAsDecoded(packedAttributes);
        H264DecHandle packedDecoder = H264DecCreate(&packedAttributes);
        H264DecHandle asDecodedDecoder = H264DecCreate(&asDecodedAttributes);
        DecodedPicture packed{}, asDecoded{};
        ASSERT_EQ(H264DecAU(packedDecoder, unit.data(), length, 0, &packed, 0), 0) << size;
        ASSERT_EQ(H264DecAU(asDecodedDecoder, unit.data(), length, 0, &asDecoded, 0), 0) << size;
        ASSERT_EQ(asDecoded.width, width);
        ASSERT_EQ(asDecoded.height, height);
        EXPECT_EQ(packed.y_pitch, static_cast<std::int32_t>(width)) << size;
        EXPECT_EQ(packed.frame, nullptr) << size;
        EXPECT_GE(asDecoded.y_pitch, static_cast<std::int32_t>(width)) << size;
        EXPECT_GE(asDecoded.chroma_pitch, static_cast<std::int32_t>(width / 2)) << size;
        paddedRows = paddedRows || asDecoded.y_pitch > static_cast<std::int32_t>(width);
        EXPECT_EQ(asDecoded.sample_aspect_num, 1u);
        EXPECT_EQ(asDecoded.sample_aspect_den, 1u);

        PicturePlanes planes;
        planes.luma = asDecoded.y;
        planes.cr = asDecoded.cr;
        planes.cb = asDecoded.cb;
        planes.lumaPitch = asDecoded.y_pitch;
        planes.chromaPitch = asDecoded.chroma_pitch;
        planes.width = width;
        planes.height = height;
        planes.keeper = h264dec::keepPicture(asDecoded);
        ASSERT_NE(planes.keeper, nullptr) << size;
        // The decoder's next call does not touch the planes kept.
        H264DecDestroy(asDecodedDecoder);

        const QSize client(static_cast<int>(width), static_cast<int>(height));
        test::CapturingWindow copiedWindow(client), referencedWindow(client);
        VideoPresenter copied, referenced;
        ASSERT_TRUE(copied.create(SurfaceFormat::Yv12, copiedWindow.handle(), width, height));
        ASSERT_TRUE(referenced.create(SurfaceFormat::Yv12, referencedWindow.handle(), width, height));
        ASSERT_EQ(copied.present(packed.y, packed.cr, packed.cb), 1);
        ASSERT_EQ(referenced.present(planes), 1);
        EXPECT_TRUE(samePixels(referencedWindow.lastPicture(), copiedWindow.lastPicture())) << size;

        playback::FrameImage copiedImage, referencedImage;
        copiedImage.store(packed.y, packed.cr, packed.cb, width, height);
        referencedImage.keep(planes);
        const auto bytesOf = [](const playback::FrameImage& image) {
            return image.read([](std::span<const std::uint8_t> bytes) {
                return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
            });
        };
        EXPECT_EQ(bytesOf(referencedImage), bytesOf(copiedImage)) << size;
        H264DecDestroy(packedDecoder);
    }
    EXPECT_TRUE(paddedRows) << "no size of the table had padded rows";
}

// A window whose view shows a part of the picture in an area smaller than
// its client.
class ViewingWindow : public test::CapturingWindow {
public:
    ViewingWindow(QSize client, display::PictureView view) : CapturingWindow(client), view_(view) {}
    display::PictureView pictureView(QSize pictureSize, double sampleAspect) const override {
        seenSize_ = pictureSize;
        seenAspect_ = sampleAspect;
        return view_;
    }
    void setView(display::PictureView view) { view_ = view; }
    mutable QSize seenSize_;
    mutable double seenAspect_ = 0;

private:
    display::PictureView view_;
};

TEST(OnePassView, ThePartShownIsConvertedIntoTheViewsArea) {
    const NoisePicture picture = makeNoise(128, 64, 5);
    PicturePlanes planes = picture.byReference;
    planes.sampleAspect = 16.0 / 11.0;
    // At its own size: the part's pixels exactly.
    const display::PictureView unscaled{QRect(5, 7, 50, 40), QRect(20, 10, 50, 40)};
    ViewingWindow window(QSize(200, 100), unscaled);
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 128, 64));
    ASSERT_EQ(presenter.present(planes), 1);
    EXPECT_EQ(window.seenSize_, QSize(128, 64));
    EXPECT_DOUBLE_EQ(window.seenAspect_, 16.0 / 11.0);
    EXPECT_EQ(window.lastArea(), unscaled.area);
    const QImage whole = exactRgb(picture, {});
    EXPECT_TRUE(samePixels(window.lastPicture(), whole.copy(unscaled.source)));

    // A zoom while the same picture is held: presented again, it shows the
    // new view.
    const display::PictureView zoomed{QRect(40, 0, 120, 100), QRect(32, 16, 60, 50)};
    window.setView(zoomed);
    ASSERT_EQ(presenter.present(planes), 1);
    EXPECT_EQ(window.pictureCount(), 2);
    EXPECT_EQ(window.lastArea(), zoomed.area);
    const QImage shown = window.lastPicture();
    ASSERT_EQ(shown.size(), zoomed.area.size());
}

// Scaled: each block of the part lands where the view puts it.
TEST(OnePassView, AScaledPartPutsEachBlockInItsPlace) {
    const NoisePicture picture = makeBlocks(128, 64);
    // Blocks 2 to 5 of rows 1 and 2, twice as large, in an area at (30, 10).
    const display::PictureView view{QRect(30, 10, 128, 64), QRect(32, 16, 64, 32)};
    ViewingWindow window(QSize(200, 100), view);
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 128, 64));
    ASSERT_EQ(presenter.present(picture.byReference), 1);
    EXPECT_EQ(window.lastArea(), view.area);
    const QImage shown = window.lastPicture();
    ASSERT_EQ(shown.size(), view.area.size());
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
            const test::TestColour& colour = blockColour(column + 2, row + 1);
            const QPoint centre(column * 32 + 16, row * 32 + 16);
            EXPECT_TRUE(test::colourNear(shown.pixelColor(centre), colour.rgb))
                << colour.name << " block at " << centre.x() << "," << centre.y();
        }
}

}  // namespace
}  // namespace halvera::video
