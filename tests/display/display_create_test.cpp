// Display objects: the window they work for and the surfaces they make.
#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "tests/display/capturing_window.h"

namespace halvera::display {
namespace {

// The calls are ordered from refused to accepted: a primary surface cannot be made until a
// registered window has been set.
TEST(DisplayCreate, CooperatesOnlyWithRegisteredWindows) {
    test::CapturingWindow window(QSize(10, 10));
    auto display = Display::create();
    ASSERT_NE(display, nullptr);
    // The third value lies 1000 past the only handle this test registers, so it is a plausible
    // number with no window behind it.
    for (const WindowHandle unusable : {kNoWindow, kInvalidWindow, window.handle() + 1000})
        EXPECT_EQ(display->setCooperativeWindow(unusable), DisplayResult::InvalidRequest) << unusable;
    std::unique_ptr<PrimarySurface> primary;
    // Comes after the refused handles, so it also shows that a refused handle does not count as a
    // window being set.
    EXPECT_NE(display->createPrimarySurface(primary), DisplayResult::Ok);

    EXPECT_EQ(display->setCooperativeWindow(window.handle()), DisplayResult::Ok);
    ASSERT_EQ(display->createPrimarySurface(primary), DisplayResult::Ok);
    EXPECT_EQ(primary->clipToWindow(kInvalidWindow), DisplayResult::InvalidRequest);
    EXPECT_EQ(primary->clipToWindow(window.handle()), DisplayResult::Ok);

    // Pictures go to that window.
    std::unique_ptr<OffscreenSurface> source;
    ASSERT_EQ(display->createOffscreenSurface(PixelFormat::Yv12, 2, 2, source), DisplayResult::Ok);
    // The 2x2 source is stretched over the whole 10x10 client area, and one blit must hand over
    // exactly one picture.
    EXPECT_EQ(primary->blit(Rect{0, 0, 10, 10}, *source, Rect{0, 0, 2, 2}), DisplayResult::Ok);
    EXPECT_EQ(window.pictureCount(), 1);
}

TEST(DisplayCreate, OffscreenSurfacesNeedAFormatAndASizeWithinLimits) {
    struct Case {
        PixelFormat format;
        std::uint32_t width, height;
        bool made;
    };
    auto display = Display::create();
    // The limits are tried on both sides: 4096 is accepted and 4097 refused, in width and in
    // height alike, and zero is refused in either.
    for (const Case& c : {Case{PixelFormat::Yv12, 1, 1, true}, Case{PixelFormat::Yv12, 4096, 4096, true},
                          Case{PixelFormat::None, 16, 16, false}, Case{PixelFormat::Yv12, 0, 16, false},
                          Case{PixelFormat::Yv12, 16, 0, false}, Case{PixelFormat::Yuy2, 4097, 16, false},
                          Case{PixelFormat::Rgb32, 16, 4097, false}}) {
        std::unique_ptr<OffscreenSurface> surface;
        const DisplayResult result = display->createOffscreenSurface(c.format, c.width, c.height, surface);
        EXPECT_EQ(result == DisplayResult::Ok, c.made) << c.width << "x" << c.height;
        // A refused request must leave the caller's pointer empty, not only return an error.
        EXPECT_EQ(surface != nullptr, c.made) << c.width << "x" << c.height;
    }
}

// Both windows are alive at once; whether a handle may return after its window is gone is not
// tested.
TEST(DisplayCreate, WindowHandlesNeverRepeatWhileInUse) {
    test::CapturingWindow first(QSize(1, 1));
    test::CapturingWindow second(QSize(1, 1));
    EXPECT_TRUE(isUsableWindowHandle(first.handle()));
    EXPECT_TRUE(isUsableWindowHandle(second.handle()));
    EXPECT_NE(first.handle(), second.handle());
}

}  // namespace
}  // namespace halvera::display
