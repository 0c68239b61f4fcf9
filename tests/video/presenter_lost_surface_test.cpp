// A lost off-screen surface is restored once and locked once more; when
// that does not help, present gives 0 and the next call tries again.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/display/capturing_window.h"
#include "tests/display/faulty_display.h"
#include "tests/display/test_colours.h"
#include "video/video_presenter.h"

namespace halvera::video {
namespace {

using test::DisplayCounts;

// The first fields set up the fault, the rest say what one present call must then give. The cases
// fill them by position, so a change of order here must be made in the table too.
struct FaultCase {
    const char* name;
    bool surfaceLost;
    // Locks made to fail although the surface is not lost.
    std::uint32_t lockFailures;
    std::uint32_t restoreFailures;
    int result;
    // What the one call adds to the device's counts, and the pictures it shows.
    std::uint64_t locks, restores, pictures;
};

// GoogleTest finds this through the type's namespace and prints the case by name in its messages.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class PresenterFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    test::FaultyDisplay device_;
};

TEST_P(PresenterFaults, RestoresOnceRetriesOnceAndTriesAgainNextTime) {
    const FaultCase& c = GetParam();
    test::CapturingWindow window(QSize(40, 20));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 8));
    const test::BandPicture picture = test::makeBands(16, 8, {test::kBlue});

    // The faults are set after create, so that nothing create does can use them up, and before the
    // counts are read.
    if (c.surfaceLost) device_.loseAllSurfaces();
    device_.failNextLocks(c.lockFailures);
    device_.failNextRestores(c.restoreFailures);
    const DisplayCounts before = device_.counts();
    EXPECT_EQ(presenter.present(picture.luma.data(), picture.cr.data(), picture.cb.data()), c.result);
    const DisplayCounts after = device_.counts();
    EXPECT_EQ(after.locks - before.locks, c.locks);
    EXPECT_EQ(after.restores - before.restores, c.restores);
    EXPECT_EQ(window.pictureCount(), static_cast<int>(c.pictures));

    // The fault has passed: the next picture is shown.
    const test::BandPicture next = test::makeBands(16, 8, {test::kGreen});
    // Another colour than the first picture, so that in the cases where blue was shown this one is
    // not skipped as already on screen.
    EXPECT_EQ(presenter.present(next.luma.data(), next.cr.data(), next.cb.data()), 1);
    EXPECT_EQ(window.pictureCount(), static_cast<int>(c.pictures) + 1);
    EXPECT_TRUE(test::colourNear(window.lastPicture().pixelColor(20, 10), test::kGreen.rgb));
}

// A lost surface costs two locks and one restore, and the second lock is tried even when the
// restore failed. A lock that fails on a surface that is not lost gives up at once: one lock, no
// restore.
INSTANTIATE_TEST_SUITE_P(
    Faults, PresenterFaults,
    ::testing::Values(FaultCase{"NoFault", false, 0, 0, 1, 1, 0, 1},
                      FaultCase{"LostAndRestored", true, 0, 0, 1, 2, 1, 1},
                      FaultCase{"LostAndRestoreFails", true, 0, 1, 0, 2, 1, 0},
                      FaultCase{"LockFails", false, 1, 0, 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// Two failing restores use up the first two calls, and the third call gets through. Each call
// locks, restores and locks again, which makes 3 restores and 6 locks. The same picture is used
// throughout: a call that failed must not count it as shown.
TEST(PresenterFaultsAfterRetry, AStillLostSurfaceIsRestoredAgainOnTheNextCall) {
    test::FaultyDisplay device;
    test::CapturingWindow window(QSize(16, 16));
    VideoPresenter presenter;
    ASSERT_TRUE(presenter.create(SurfaceFormat::Yv12, window.handle(), 16, 16));
    const test::BandPicture picture = test::makeBands(16, 16, {test::kRed});
    device.loseAllSurfaces();
    device.failNextRestores(2);
    const DisplayCounts before = device.counts();
    EXPECT_EQ(presenter.present(picture.luma.data(), picture.cr.data(), picture.cb.data()), 0);
    EXPECT_EQ(presenter.present(picture.luma.data(), picture.cr.data(), picture.cb.data()), 0);
    EXPECT_EQ(presenter.present(picture.luma.data(), picture.cr.data(), picture.cb.data()), 1);
    const DisplayCounts after = device.counts();
    EXPECT_EQ(after.restores - before.restores, 3u);
    EXPECT_EQ(after.locks - before.locks, 6u);
}

}  // namespace
}  // namespace halvera::video
