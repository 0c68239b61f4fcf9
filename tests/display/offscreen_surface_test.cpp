// Off-screen surfaces: what a lock describes, and the lost state.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/display/display.h"
#include "tests/display/faulty_display.h"

namespace halvera::display {
namespace {

// Checks the lock cycle of off-screen surfaces from two sides. The parameterised test creates a
// surface per format and size, locks it, and compares the description with the case, the rows and
// the bytes behind them. The state tests share a fixture with one 16 x 16 surface, and drive it
// through busy, failed and lost states by way of the faulty device. A lock must be followed by an
// unlock before the next lock succeeds, and a lost surface needs a successful restore first.
struct SurfaceCase {
    PixelFormat format;
    std::uint32_t width, height;
    std::uint32_t bytesPerRow;  // at least this many bytes in a row
    std::size_t minimumBytes;   // all the format's planes
};

void PrintTo(const SurfaceCase& c, std::ostream* out) {
    *out << "format " << static_cast<int>(c.format) << " " << c.width << "x" << c.height;
}

class OffscreenSurfaceLock : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(OffscreenSurfaceLock, DescribesTheWholeSurface) {
    const SurfaceCase& c = GetParam();
    auto display = Display::create();
    std::unique_ptr<OffscreenSurface> surface;
    // Fatal on failure, because the lines below dereference the surface.
    ASSERT_EQ(display->createOffscreenSurface(c.format, c.width, c.height, surface), DisplayResult::Ok);

    SurfaceDescription description;
    ASSERT_EQ(surface->lock(description), DisplayResult::Ok);
    EXPECT_EQ(description.width, c.width);
    EXPECT_EQ(description.height, c.height);
    EXPECT_EQ(description.format, c.format);
    EXPECT_GE(description.pitch, static_cast<std::int32_t>(c.bytesPerRow));
    // Rows are padded to a multiple of 32 bytes: 33 Yuy2 pixels need 66 bytes, so the pitch is at
    // least 96.
    EXPECT_EQ(description.pitch % 32, 0);
    ASSERT_NE(description.memory, nullptr);
    EXPECT_GE(surface->bytes().size(), c.minimumBytes);
    EXPECT_EQ(surface->bytes().data(), description.memory);
    EXPECT_EQ(surface->unlock(), DisplayResult::Ok);
}

// The 20 x 9 case counts the padding: nine luma rows of 32 bytes and two chroma planes of four
// 16-byte rows, 416 bytes in all. At 7 x 1 the halved height is 0, so the seven luma bytes are the
// whole minimum.
INSTANTIATE_TEST_SUITE_P(Formats, OffscreenSurfaceLock,
                         ::testing::Values(SurfaceCase{PixelFormat::Yv12, 352, 288, 352, 352 * 288 * 3 / 2},
                                           SurfaceCase{PixelFormat::Yv12, 7, 1, 7, 7},
                                           SurfaceCase{PixelFormat::Yv12, 20, 9, 20, 32 * 9 + 2 * 16 * 4},
                                           SurfaceCase{PixelFormat::Yuy2, 33, 4, 66, 66 * 4},
                                           SurfaceCase{PixelFormat::Rgb32, 9, 3, 36, 36 * 3}));

class OffscreenSurfaceState : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = Display::create();
        // A fatal failure in SetUp keeps the test body from running with a null surface.
        ASSERT_EQ(display_->createOffscreenSurface(PixelFormat::Yv12, 16, 16, surface_), DisplayResult::Ok);
    }
    test::FaultyDisplay device_;  // first made, last gone
    std::unique_ptr<Display> display_;
    // Declared after the display, so it is destroyed before it.
    std::unique_ptr<OffscreenSurface> surface_;
    SurfaceDescription description_;
};

TEST_F(OffscreenSurfaceState, ASecondLockWaitsForTheUnlock) {
    ASSERT_EQ(surface_->lock(description_), DisplayResult::Ok);
    EXPECT_EQ(surface_->lock(description_), DisplayResult::SurfaceBusy);
    EXPECT_EQ(surface_->unlock(), DisplayResult::Ok);
    // The refused second unlock must leave the surface usable, which the lock after it shows.
    EXPECT_EQ(surface_->unlock(), DisplayResult::InvalidRequest);
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Ok);
}

TEST_F(OffscreenSurfaceState, ALostSurfaceLocksAgainOnceRestored) {
    device_.loseAllSurfaces();
    EXPECT_TRUE(surface_->isLost());
    EXPECT_EQ(surface_->lock(description_), DisplayResult::SurfaceLost);
    // Asked twice, because reporting the loss must not clear it.
    EXPECT_EQ(surface_->lock(description_), DisplayResult::SurfaceLost);
    EXPECT_EQ(surface_->restore(), DisplayResult::Ok);
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Ok);
}

TEST_F(OffscreenSurfaceState, PlannedFailuresHitOnlyTheNextCalls) {
    device_.failNextLocks(2);
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Failed);
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Failed);
    // Ok rather than SurfaceBusy also shows that the two failed locks did not leave the surface
    // held.
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Ok);
    ASSERT_EQ(surface_->unlock(), DisplayResult::Ok);

    surface_->markLost();
    device_.failNextRestores(1);
    EXPECT_EQ(surface_->restore(), DisplayResult::Failed);
    // A failed restore leaves the surface lost, and the planned failure is used up by it.
    EXPECT_EQ(surface_->lock(description_), DisplayResult::SurfaceLost);
    EXPECT_EQ(surface_->restore(), DisplayResult::Ok);
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Ok);
}

TEST_F(OffscreenSurfaceState, LocksAndRestoresAreCounted) {
    // Counts are compared as differences, so calls made before this point do not matter.
    const test::DisplayCounts before = device_.counts();
    surface_->markLost();
    EXPECT_NE(surface_->lock(description_), DisplayResult::Ok);
    surface_->restore();
    EXPECT_EQ(surface_->lock(description_), DisplayResult::Ok);
    const test::DisplayCounts after = device_.counts();
    // The lock refused for the lost surface counts as well as the one that succeeded.
    EXPECT_EQ(after.locks - before.locks, 2u);
    EXPECT_EQ(after.restores - before.restores, 1u);
}

}  // namespace
}  // namespace halvera::display
