// The bytes that the write side puts at the start of a new file, checked
// field by field against the published layout.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

// Stream buffer iterators copy the bytes unchanged, white space included. A file that cannot be
// opened gives an empty vector, which the size checks in the tests then catch.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins four bytes, low byte first: 00 00 08 00 gives 0x80000. The top byte is widened to unsigned
// before the shift, because a value of 0x80 or more would otherwise reach the sign bit of an int.
// There is no bounds check, so callers must make sure that four bytes follow the offset.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Copies a range out for comparison as a whole. The offset plus the length must not go past the
// end of the vector.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t length) {
    return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + length)};
}

TEST(HeaderLayout, NewFileHoldsTheFourObjectsAndAnEmptySegment) {
    ScratchDir dir;
    const auto path = dir.file("new.ifv");
    // Taken before and after the file is written, so that the stored times can be checked against
    // a range rather than one exact second.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    std::string printed = printedBy([&] {
        // The base of 77 must have no effect on a newly created file; the size check below would
        // see it.
        CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_CREATE, 77);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(custommp4_close(file), 1);
    });
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_EQ(printed, "");
    const std::vector<std::uint8_t> b = fileBytes(path);
    // 68 + 56 + 48 + 28 bytes for the four objects and 48 for the segment header make 248. The
    // check is fatal because the reads below use fixed offsets, up to byte 243, without bounds
    // checks.
    ASSERT_EQ(b.size(), 248u) << "header and one segment header, written at base 0";

    struct GuidAt {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Each object begins where the one before it ends: 68, then 68 + 56 = 124, 124 + 48 = 172 and
    // 172 + 28 = 200.
    const GuidAt guids[] = {
        {0, {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}},
        {68, {0x41, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}},
        {124, {0xE3, 0xCB, 0x1A, 0x4B, 0x0B, 0x10, 0xD0, 0x11, 0xA3, 0x9B, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}},
        {172, {0x20, 0xDB, 0xFE, 0x4C, 0xF6, 0x75, 0xCF, 0x11, 0x9C, 0x0F, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}},
        {200, {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45, 0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8}},
    };
    for (const GuidAt& guid : guids) EXPECT_EQ(slice(b, guid.offset, 16), guid.bytes) << "at " << guid.offset;

    struct U32At {
        std::size_t offset;
        std::uint32_t value;
    };
    // An object's size field follows its 16-byte identifier, hence offsets 16, 84, 140, 188 and
    // 216. The length at 60 is 200, the four objects without the segment.
    const U32At words[] = {
        {16, 68},    {60, 200},     // file properties: size, length
        {84, 56},    {88, 1000},    {100, 0x80000}, {108, 72}, {112, 72},  // video stream
        {140, 48},   {144, 1000},   {152, 8000},    {160, 240}, {164, 30},  // audio stream
        {188, 28},   {192, 0},      // sect: size, segment count
        {216, 48},   {228, 0},      {232, 0},       {236, 0},   {240, 0},  // segment 0
    };
    for (const U32At& word : words) EXPECT_EQ(u32At(b, word.offset), word.value) << "at " << word.offset;

    // The length 32 is given because the text is padded with zero bytes; without it the string
    // would end after 28 characters.
    EXPECT_EQ(std::string(b.begin() + 20, b.begin() + 52), std::string("This is custommp4 file ver 1\0\0\0\0", 32));
    for (std::size_t at : {52u, 56u, 220u, 224u}) {
        EXPECT_GE(u32At(b, at), before) << "time at " << at;
        EXPECT_LE(u32At(b, at), after) << "time at " << at;
    }
    EXPECT_EQ(b[64], 0);  // video present
    EXPECT_EQ(b[65], 0);  // audio present
    EXPECT_EQ(u16At(b, 92), 352);
    EXPECT_EQ(u16At(b, 94), 288);
    EXPECT_EQ(slice(b, 96, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0xC8, 0x41}));  // 25.0f
    EXPECT_EQ(slice(b, 104, 4), (std::vector<std::uint8_t>{'X', 'V', 'I', 'D'}));
    EXPECT_EQ(u16At(b, 116), 24);
    EXPECT_EQ(u16At(b, 148), 1);
    EXPECT_EQ(u16At(b, 150), 8);
    EXPECT_EQ(slice(b, 156, 4), (std::vector<std::uint8_t>{'P', 'C', 'M', 'U'}));
}

TEST(HeaderLayout, ModeThreeCreatesAMissingFileAndUpdatesAnExistingOne) {
    ScratchDir dir;
    const auto path = dir.file("update.ifv");
    ASSERT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(printedBy([&] {
                  CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_UPDATE_OR_CREATE, 50);
                  // A fatal check in a lambda leaves only the lambda, so the close is skipped and
                  // the test goes on to the size check.
                  ASSERT_NE(file, nullptr);
                  custommp4_close(file);
              }),
              "");
    EXPECT_EQ(std::filesystem::file_size(path), 248u) << "a created file starts at base 0";

    // An existing file is updated in place at the given base; bytes before it stay.
    std::filesystem::resize_file(path, 400);
    CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_UPDATE_OR_CREATE, 100);
    ASSERT_NE(file, nullptr);
    custommp4_close(file);
    const auto b = fileBytes(path);
    ASSERT_EQ(b.size(), 400u);
    EXPECT_EQ(b[100], 0x11);
    EXPECT_EQ(b[300], 0x74) << "segment 0 header at base + 200";
    EXPECT_EQ(u32At(b, 16), 68u) << "the first header is still there";
}

TEST(HeaderLayout, AFileWhoseHeaderCannotBeWrittenIsNotHandedOut) {
    // Every write to /dev/full fails for want of space.
    CustomMp4File* file = custommp4_open("/dev/full", CUSTOMMP4_MODE_CREATE, 0);
    EXPECT_EQ(file, nullptr);
    if (file != nullptr) custommp4_close(file);
}

TEST(HeaderLayout, ModeFourIsRefusedAndTouchesNoFile) {
    ScratchDir dir;
    const auto path = dir.file("never.ifv");
    // Starts as a non-null value that is never dereferenced, so the null checked below can only
    // have come from the open call.
    CustomMp4File* file = reinterpret_cast<CustomMp4File*>(1);
    EXPECT_EQ(printedBy([&] { file = custommp4_open(path.c_str(), 4, 0); }), "open mode error\n");
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HeaderLayout, AWrittenFileReadsBackAsARecordingWithoutFrames) {
    ScratchDir dir;
    const auto path = dir.file("written.ifv");
    custommp4_close(custommp4_open(path.c_str(), CUSTOMMP4_MODE_CREATE, 0));
    OpenedFile opened;
    EXPECT_EQ(printedBy([&] { opened.handle = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0); }), "");
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_get_width(opened.handle), 352);
    EXPECT_EQ(custommp4_get_height(opened.handle), 288);
    // The segment header at offset 200 is in the file, but the stored count of 0 decides, so its
    // times add nothing to the duration.
    EXPECT_EQ(custommp4_get_duration(opened.handle), 0u) << "segment count 0: no segment";
    EXPECT_EQ(custommp4_get_start_time(opened.handle), 0u);
    EXPECT_EQ(custommp4_get_video_frame_count(opened.handle), 0u);
    // The header marks audio as present, yet the answer is 0: it depends on audio frames being
    // there, not on the mark.
    EXPECT_EQ(custommp4_has_audio(opened.handle), 0);
    EXPECT_EQ(readVideo(opened.handle).result, 0u);
}

}  // namespace
}  // namespace halvera::test
