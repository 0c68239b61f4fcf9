// Frames of any length a camera writes are played: the frame buffer is
// sized from the recording's own index. A frame longer than the reader's
// bound (a damaged or hostile index) is passed over, and the user is told
// once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "container/custommp4.h"
#include "tests/playback/engine_fixture.h"
#include "tools/recmaker/recording_plan.h"

namespace halvera::playback::test {
namespace {

using recmaker::AccessUnit;

constexpr std::size_t kFrames = 50;

// The unit grown to `length` bytes by a filler NAL unit (type 12), which
// decoders read past.
AccessUnit paddedTo(AccessUnit unit, std::size_t length) {
    const std::vector<std::uint8_t> start{0, 0, 0, 1, 0x0C};
    unit.bytes.insert(unit.bytes.end(), start.begin(), start.end());
    unit.bytes.resize(length - 1, 0xFF);
    unit.bytes.push_back(0x80);
    return unit;
}

// The pattern's first 2 s, its key frame (and the frame after it) grown to `length` bytes.
std::string recordingWithKeyFrameOf(std::size_t length) {
    return madeOnce("key-frame-" + std::to_string(length) + ".ifv", [length] {
        std::vector<AccessUnit> units = patternUnits();
        units.resize(kFrames);
        units[0] = paddedTo(units[0], length);
        units[1] = paddedTo(units[1], length);
        return recmaker::planRecording({}, units, {});
    });
}

class LargeFramesTest : public EngineTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LargeFramesTest, EveryPictureIsShown) {
    context.setRecordingPath(recordingWithKeyFrameOf(GetParam()));
    context.play();
    ASSERT_TRUE(eventually([&] { return runEnded(); }));
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    ASSERT_EQ(shown.size(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) EXPECT_EQ(shown[i], static_cast<std::int32_t>(i) * kFrameSpacingMs);
    EXPECT_TRUE(window.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(AroundAndFarAbove64KiB, LargeFramesTest,
                         ::testing::Values(65'535, 65'536, 65'537, 300'000, 4 * 1024 * 1024),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                             return "Bytes" + std::to_string(row.param);
                         });

// The index claims a length far beyond the bound for the eleventh frame.
std::string recordingWithHostileLength() {
    return madeOnce("hostile-length.ifv", [] {
        std::vector<AccessUnit> units = patternUnits();
        units.resize(kFrames);
        return recmaker::planRecording({}, units, {});
    });
}

TEST(HostileIndex, AFrameLongerThanTheBoundIsPassedOverAndTheUserToldOnce) {
    // Segment 0's video index follows the 200-byte header and its 48-byte
    // header; a record is 28 bytes with the payload length at +4.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("halvera-hostile-" + std::to_string(::getpid()) + ".ifv");
    std::filesystem::copy_file(recordingWithHostileLength(), path, std::filesystem::copy_options::overwrite_existing);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(200 + 48 + 28 * 10 + 4);
        const std::uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        file.write(reinterpret_cast<const char*>(huge), 4);
    }
    RecordingWindow window;
    RecordingPresenter presenter;
    TestClock clock;
    {
        PlaybackContext context(window, presenter, &clock);
        presenter.watchPosition(&context);
        context.setRecordingPath(path.string());
        context.play();
        ASSERT_TRUE(eventually([&] { return context.state() == PlayState::Stopped; }));
        context.closeRecording();
    }
    std::filesystem::remove(path);

    const std::vector<ShownMessage> messages = window.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Notice");
    EXPECT_EQ(messages[0].text, "1 picture of this recording is larger than 16 MiB and cannot be shown; "
                                "it is passed over.");
    const std::vector<std::int32_t> shown = presenter.shownPositions();
    ASSERT_GE(shown.size(), 10u) << "the pictures before it";
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(shown[i], static_cast<std::int32_t>(i) * kFrameSpacingMs);
}

}  // namespace
}  // namespace halvera::playback::test
