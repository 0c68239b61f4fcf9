// A snapshot holds the colours the screen shows: a picture presented at its
// own size and the snapshot of the same kept picture have the same red,
// green and blue in every pixel, in any colour description, also at odd
// sizes and with row filler.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/display/picture_colours.h"
#include "tests/display/capturing_window.h"
#include "video/snapshot_bitmap.h"
#include "video/video_presenter.h"

namespace halvera::video {
namespace {

using display::ColourMatrix;
using display::ColourRange;

// Takes one kept picture along two paths and compares the results pixel by pixel: the presenter
// shows it in a capturing window, and snapshotBitmapFile turns the same bytes into a bitmap file.
// Each case gives a size and a colour description, and both paths receive the same ones. The
// window's captured image serves as the expected value, so the test needs no colour formula of its
// own. A second test presents the same bytes three times and counts the pictures that reach the
// window.
struct ScreenCase {
    const char* name;
    std::uint32_t width, height;
    display::PictureColours colours;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

// A kept picture of noise: luma plane, then Cr, then Cb.
std::vector<std::uint8_t> noisePicture(std::uint32_t width, std::uint32_t height) {
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    // At 35 x 17 the area is 595 and the integer division drops half a byte, giving 892. Taking
    // the larger of the two sizes keeps the buffer at least as long as frameImageBytesRead
    // answers.
    std::vector<std::uint8_t> picture(std::max(std::size_t{width} * height * 3 / 2, frameImageBytesRead(w, h)));
    // Seeded from the size, so a case gets the same noise in each run and a failure can be
    // repeated.
    std::mt19937 random(width * 31 + height);
    for (std::uint8_t& byte : picture) byte = static_cast<std::uint8_t>(16 + random() % 225);
    return picture;
}

// The plain TEST further down uses the same suite name but derives from testing::Test, so it gets
// no parameter.
class SnapshotAndScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SnapshotAndScreen, HoldTheSameColoursInEveryPixel) {
    const ScreenCase& c = GetParam();
    const std::vector<std::uint8_t> kept = noisePicture(c.width, c.height);
    const std::size_t area = std::size_t{c.width} * c.height;

    test::CapturingWindow window(QSize(static_cast<int>(c.width), static_cast<int>(c.height)));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), c.width, c.height));
    ASSERT_EQ(presenter.present(kept.data(), kept.data() + area, kept.data() + area + area / 4, c.colours), 1);
    const QImage shown = window.lastPicture();
    ASSERT_EQ(shown.size(), QSize(static_cast<int>(c.width), static_cast<int>(c.height)));

    const auto width = static_cast<std::int32_t>(c.width), height = static_cast<std::int32_t>(c.height);
    const std::vector<std::uint8_t> file = snapshotBitmapFile(kept, width, height, c.colours);
    // Fatal on a mismatch, because the loops below read the file through raw pointers.
    ASSERT_EQ(file.size(), kBitmapHeaderBytes + bitmapImageSize(width, height));
    int differing = 0;
    for (std::int32_t k = 0; k < height; ++k) {
        // Bitmap rows run from the bottom up and are filled to a multiple of 4 bytes: 350 pixels
        // take 1050 bytes, the row 1052. Row k = 0 is therefore compared with picture row height -
        // 1.
        const std::uint8_t* row = file.data() + kBitmapHeaderBytes + static_cast<std::size_t>(k) * bitmapRowSize(width);
        for (std::int32_t x = 0; x < width; ++x) {
            const QRgb onScreen = shown.pixel(x, height - 1 - k);
            const std::uint8_t* saved = row + 3 * x;
            if (saved[0] != qBlue(onScreen) || saved[1] != qGreen(onScreen) || saved[2] != qRed(onScreen)) {
                // Each differing pixel is counted but just the first three are printed, so a wrong
                // colour formula does not flood the log.
                if (++differing <= 3)
                    ADD_FAILURE() << "picture row " << height - 1 - k << " column " << x << ": saved (" << int{saved[0]}
                                  << ", " << int{saved[1]} << ", " << int{saved[2]} << "), shown (" << qBlue(onScreen)
                                  << ", " << qGreen(onScreen) << ", " << qRed(onScreen) << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SnapshotAndScreen,
    ::testing::Values(ScreenCase{"Cif", 352, 288, {}}, ScreenCase{"RowFiller", 350, 288, {}},
                      ScreenCase{"OddSize", 35, 17, {}},
                      ScreenCase{"Bt709", 64, 48, {ColourMatrix::Bt709, ColourRange::Limited}},
                      ScreenCase{"FullRange", 64, 48, {ColourMatrix::Bt601, ColourRange::Full}},
                      ScreenCase{"OddFullRangeBt709", 33, 9, {ColourMatrix::Bt709, ColourRange::Full}}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

// The presenter shows a picture again when only its colour description
// changed: the surface's bytes are the same, the colours on screen are not.
TEST(SnapshotAndScreen, ANewColourDescriptionIsShownAtOnce) {
    constexpr std::uint32_t width = 16, height = 8;
    const std::vector<std::uint8_t> kept = noisePicture(width, height);
    const std::size_t area = std::size_t{width} * height;
    test::CapturingWindow window(QSize(width, height));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), width, height));
    const display::PictureColours fullRange{ColourMatrix::Bt601, ColourRange::Full};
    ASSERT_EQ(presenter.present(kept.data(), kept.data() + area, kept.data() + area + area / 4), 1);
    const QImage limited = window.lastPicture();
    // The planes are unchanged, so a presenter that compared the bytes alone would skip this call
    // and the count would stay at 1.
    ASSERT_EQ(presenter.present(kept.data(), kept.data() + area, kept.data() + area + area / 4, fullRange), 1);
    EXPECT_EQ(window.pictureCount(), 2);
    EXPECT_NE(window.lastPicture(), limited);
    // Bytes and description both match the call before: the answer is 1 again, though the window
    // gets no new picture.
    ASSERT_EQ(presenter.present(kept.data(), kept.data() + area, kept.data() + area + area / 4, fullRange), 1);
    EXPECT_EQ(window.pictureCount(), 2);  // unchanged: on screen already
}

}  // namespace
}  // namespace halvera::video
