// The low-level read: the 128 MiB limit and a stream that cannot be
// positioned.
#include <gtest/gtest.h>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

constexpr std::uint32_t kLimit = CUSTOMMP4_MAX_DATA_POSITION;

TEST(ReadLimit, AReadMayStartJustBeforeTheLimitButNotAtIt) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 3, 0)};
    auto& video = recording.segments[0].video;
    video[1].payload = {0};
    video[1].storedPosition = kLimit - 1;
    video[2].payload = {0};
    video[2].storedPosition = kLimit;
    const auto path = dir.file("big.ifv");
    recmaker::writeRecording(path, recording);
    std::filesystem::resize_file(path, kLimit + 16);  // sparse
    patchFile(path, kLimit - 1, {0x42, 0x43});

    OpenedFile opened;
    opened.handle = custommp4_open(path.c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(readVideo(opened.handle).result, video[0].payload.size());

    VideoRead before{};
    EXPECT_EQ(printedBy([&] { before = readVideo(opened.handle); }), "");
    ASSERT_EQ(before.result, 1u);
    EXPECT_EQ(before.bytes[0], 0x42);

    VideoRead at{};
    EXPECT_EQ(printedBy([&] { at = readVideo(opened.handle); }), "custommp4_read_data:file_pos=134217728\n");
    EXPECT_EQ(at.result, 0u);
    EXPECT_EQ(at.timeStamp, 80u) << "the frame's outputs are still given";
    EXPECT_EQ(at.delta, 40u);
}

TEST(ReadLimit, AStreamThatCannotBePositionedPrintsTheSeekError) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 3, 0)};
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    CustomMp4File* file = nullptr;
    EXPECT_EQ(printedBy([&] { file = custommp4_open(dir.file("r.ifv").c_str(), 0, -10); }),
              "custommp4_read_data:fseek error=-1,errno=22,errstr=Invalid argument\n"
              "custommp4_read_data:right_pos=-10,real_pos=0\n"
              "ReadFilePropertiesObject failed 1\n");
    EXPECT_EQ(file, nullptr);
}

TEST(ReadLimit, ReadDataMovesThePositionEvenWhenItFails) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 1, 0)};
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    // The position stands after segment 0's table; a short read still moves it.
    const auto size = std::filesystem::file_size(dir.file("r.ifv"));
    std::vector<std::uint8_t> buffer(size);
    EXPECT_EQ(custommp4_read_data(opened.handle, buffer.data(), static_cast<std::uint32_t>(size)), 0);
    EXPECT_EQ(custommp4_read_data(opened.handle, buffer.data(), 1), 0) << "now beyond the end";
    EXPECT_EQ(readVideo(opened.handle).result, 100u) << "frame reads position themselves";
}

}  // namespace
}  // namespace halvera::test
