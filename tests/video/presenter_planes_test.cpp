// Where present puts the planes: the luma rows, then the first chroma plane
// in the V plane right after them, then the second in the U plane, with
// half the height (rounded down) of chroma rows; nothing else is written.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "tests/display/capturing_window.h"
#include "tests/display/faulty_display.h"
#include "video/video_presenter.h"

namespace halvera::video {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PlaneCase {
    std::uint32_t width, height;
    // Half the height, rounded down: 4 for a height of 9, and 0 for a height of 1, where no chroma
    // is copied.
    std::uint32_t chromaRows;  // rows copied of each chroma plane
};

void PrintTo(const PlaneCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

// The chroma planes are named by their place in present's arguments; the test decides which
// surface plane each must reach.
struct Planes {
    Bytes luma, first, second;
};

// The three planes start 85 apart, so bytes at the same index differ between planes and a swap is
// noticed. Seed 1 gives the starts 1, 86 and 171; seed 100 gives 100, 185 and, wrapped at 256, 14.
Planes makePlanes(const PlaneCase& c, std::uint8_t seed) {
    auto pattern = [&](std::size_t size, std::uint8_t start) {
        Bytes bytes(size);
        // The i / 13 term keeps the pattern from simply repeating after 256 bytes, which would
        // hide some misplaced rows.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(start + i * 7 + i / 13);
        return bytes;
    };
    const std::size_t luma = std::size_t{c.width} * c.height;
    return {pattern(luma, seed), pattern(luma / 4, static_cast<std::uint8_t>(seed + 85)),
            pattern(luma / 4, static_cast<std::uint8_t>(seed + 170))};
}

// A copy of the surface's bytes at one blit, so that two presents can be compared afterwards.
struct SurfaceCapture {
    display::SurfaceDescription description;
    Bytes bytes;
};

class PresenterPlanes : public ::testing::TestWithParam<PlaneCase> {
protected:
    void SetUp() override {
        device_.setBlitObserver(
            [this](const display::SurfaceDescription& description, std::span<const std::uint8_t> memory) {
                captures_.push_back({description, Bytes(memory.begin(), memory.end())});
            });
    }
    std::vector<SurfaceCapture> captures_;
    test::FaultyDisplay device_;  // gone before what it reports to
};

TEST_P(PresenterPlanes, CopiesEveryPlaneRowToItsPlaceAndNothingElse) {
    const PlaneCase& c = GetParam();
    test::CapturingWindow window(QSize(64, 48));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), c.width, c.height));

    // Seeds 1 and 100 differ by 99 at any index of a plane, so no byte of the second picture
    // equals the one it replaces, and a byte left unwritten shows up.
    const Planes first = makePlanes(c, 1);
    const Planes second = makePlanes(c, 100);
    ASSERT_EQ(presenter.present(first.luma.data(), first.first.data(), first.second.data()), 1);
    ASSERT_EQ(presenter.present(second.luma.data(), second.first.data(), second.second.data()), 1);
    ASSERT_EQ(captures_.size(), 2u);
    const SurfaceCapture& before = captures_[0];
    const SurfaceCapture& after = captures_[1];
    ASSERT_EQ(after.description.width, c.width);
    ASSERT_EQ(after.description.height, c.height);
    // The surface's rows may be longer than the picture's, so places are worked out from the
    // pitch, not from the width.
    const std::int64_t pitch = after.description.pitch;
    ASSERT_GT(pitch, 0);

    // The bytes that present must write, and what goes there.
    std::vector<bool> written(after.bytes.size(), false);
    // The source rows lie close together, rowBytes apart, while the surface rows lie rowPitch
    // apart. With 0 rows nothing is checked or marked.
    auto expectRows = [&](std::int64_t start, std::int64_t rowPitch, const Bytes& source, std::uint32_t rowBytes,
                          std::uint32_t rows, const char* plane) {
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::int64_t at = start + row * rowPitch;
            // Checked before the row is compared and marked, as both index by it. A failure leaves
            // only this lambda, not the test.
            ASSERT_LE(at + rowBytes, static_cast<std::int64_t>(after.bytes.size())) << plane << " row " << row;
            EXPECT_EQ(0, std::memcmp(&after.bytes[at], &source[row * rowBytes], rowBytes)) << plane << " row " << row;
            for (std::uint32_t i = 0; i < rowBytes; ++i) written[at + i] = true;
        }
    };
    // The chroma rows lie half a pitch apart. For 20 x 9 with a pitch of 32, say, V would start at
    // 32 * 9 = 288 and U at 288 + 16 * 4 = 352.
    const std::int64_t vPlane = pitch * c.height;
    const std::int64_t uPlane = vPlane + (pitch / 2) * c.chromaRows;
    expectRows(0, pitch, second.luma, c.width, c.height, "luma");
    expectRows(vPlane, pitch / 2, second.first, c.width / 2, c.chromaRows, "V (first chroma)");
    expectRows(uPlane, pitch / 2, second.second, c.width / 2, c.chromaRows, "U (second chroma)");

    std::size_t untouchedChanged = 0;
    // The first capture is the measure for bytes outside the planes, such as the ends of rows
    // beyond the width, so their content need not be known, only that the second present left it
    // alone.
    for (std::size_t i = 0; i < after.bytes.size(); ++i)
        if (!written[i] && after.bytes[i] != before.bytes[i]) ++untouchedChanged;
    EXPECT_EQ(untouchedChanged, 0u);
}

// The odd sizes test the rounding: 33 x 5 copies 2 chroma rows of 16 bytes, and the pictures one
// row high copy luma alone.
INSTANTIATE_TEST_SUITE_P(Sizes, PresenterPlanes,
                         ::testing::Values(PlaneCase{16, 8, 4}, PlaneCase{6, 2, 1}, PlaneCase{20, 9, 4},
                                           PlaneCase{33, 5, 2}, PlaneCase{7, 1, 0}, PlaneCase{64, 1, 0},
                                           PlaneCase{352, 288, 144}, PlaneCase{704, 576, 288}));

}  // namespace
}  // namespace halvera::video
