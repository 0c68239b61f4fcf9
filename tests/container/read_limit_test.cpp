// The low-level read and write: the 4 GiB limit, reads that run past the
// end of the file, and a stream that cannot be positioned.
#include <gtest/gtest.h>

#include "container/custommp4_handle.h"
#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;
// The recordings put their container 16 bytes into the file, so that a
// payload's stored 32-bit offset plus that base reaches 4 GiB and beyond.
constexpr std::uint32_t kBase = 16;

struct LimitCase {
    const char* name;
    std::int64_t position;     // where the frame's two bytes begin in the file
    std::int64_t bytesInFile;  // how many of them the file holds
    const char* printed;       // by the read
    bool read;
};

class ReadLimit : public testing::TestWithParam<LimitCase> {};

// A frame of two bytes at the position, in a sparse file that ends after the
// bytes it holds of them; the frames before and after it read as usual.
TEST_P(ReadLimit, ReadsEverythingBelow4GiBThatTheFileHolds) {
    const LimitCase& c = GetParam();
    ScratchDir dir;
    recmaker::Recording recording;
    recording.leadingBytes = kBase;
    recording.segments = {makeSegment(0, 3, 0)};
    auto& video = recording.segments[0].video;
    video[1].payload = {0, 0};
    video[1].storedPosition = static_cast<std::uint32_t>(c.position - kBase);
    const auto path = dir.file("big.ifv");
    recmaker::writeRecording(path, recording);
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(c.position + c.bytesInFile));  // sparse
    const std::vector<std::uint8_t> bytes = {0x42, 0x43};
    patchFile(path, c.position, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.bytesInFile));

    OpenedFile opened;
    opened.handle = custommp4_open(path.c_str(), 0, kBase);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(readVideo(opened.handle).result, video[0].payload.size());

    VideoRead frame{};
    EXPECT_EQ(printedBy([&] { frame = readVideo(opened.handle); }), c.printed);
    EXPECT_EQ(frame.result, c.read ? 2u : 0u);
    if (c.read) {
        EXPECT_EQ(frame.bytes, bytes);
    }
    EXPECT_EQ(frame.timeStamp, 40u) << "the frame's outputs are given either way";
    EXPECT_EQ(frame.delta, 40u);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 80u) << "reading goes on after the frame";
}

const LimitCase kLimits[] = {
    {"Below128MiB", 128 * kMiB - 1, 2, "", true},
    {"At128MiB", 128 * kMiB, 2, "", true},
    {"Above128MiB", 128 * kMiB + 1, 2, "", true},
    {"Below2GiB", 2 * kGiB - 1, 2, "", true},
    {"At2GiB", 2 * kGiB, 2, "", true},
    {"Above2GiB", 2 * kGiB + 1, 2, "", true},
    {"At2GiBPastTheEndOfTheFile", 2 * kGiB, 1, "", false},
    {"Below4GiB", 4 * kGiB - 1, 2, "", true},
    {"Below4GiBPastTheEndOfTheFile", 4 * kGiB - 1, 1, "", false},
    {"At4GiB", 4 * kGiB, 2, "custommp4_read_data:file_pos=4294967296\n", false},
    {"Above4GiB", 4 * kGiB + 1, 2, "custommp4_read_data:file_pos=4294967297\n", false},
};

INSTANTIATE_TEST_SUITE_P(Container, ReadLimit, testing::ValuesIn(kLimits), CaseName{});

// The write side prints its line from the same limit, and writes all the same.
TEST(WriteLimit, PrintsFrom4GiBOnAndWritesAllTheSame) {
    struct Case {
        std::int64_t position;
        const char* printed;
    };
    const Case cases[] = {
        {4 * kGiB - 1, ""},
        {4 * kGiB, "custommp4_write_data:file_pos=4294967296\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ScratchDir dir;
        const auto path = dir.file("written.ifv");
        CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_CREATE, 0);
        ASSERT_NE(file, nullptr);
        file->position = c.position;
        const std::uint8_t bytes[] = {0x42};
        EXPECT_EQ(printedBy([&] { custommp4_write_data(file, bytes, sizeof bytes); }), c.printed);
        custommp4_destroy(file);
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(c.position + 1));
    }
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
