// Opening recordings: what is accepted, what is refused, and the line each
// refusal prints.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Ten frames of each kind per segment, 40 ms apart, so the segments start at 0, 400 and 800 ms.
// The whole is 30 video frames and 1200 ms, the numbers that the tests below count down from.
recmaker::Recording threeSegments() {
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 10, 10), makeSegment(400, 10, 10, 5, 10), makeSegment(800, 10, 10, 5, 20)};
    return recording;
}

// Replaces whatever the file held. The stream is closed on return, so the bytes are in the file
// before a test opens it.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RefusedCase {
    const char* name;
    // Changes the finished file image rather than the recording, so a case can cut or alter it at
    // an exact byte.
    std::function<void(Bytes&)> damage;
    const char* printed;
};

class RefusedOpen : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOpen, PrintsItsLineAndGivesNoHandle) {
    ScratchDir dir;
    Bytes bytes = recmaker::buildRecording(threeSegments());
    GetParam().damage(bytes);
    writeBytes(dir.file("r.ifv"), bytes);
    CustomMp4File* file = nullptr;
    EXPECT_EQ(printedBy([&] { file = custommp4_open(dir.file("r.ifv").c_str(), CUSTOMMP4_MODE_READ, 0); }),
              GetParam().printed);
    EXPECT_EQ(file, nullptr);
}

// The offsets follow the layout: file object at 0, video at 68, audio at 124, sect at 172, segment
// 0 at 200. Cuts at 67 and 199 are one byte short of an object's end. Where a line ends in a
// number, 1 stands for a header that cannot be read in full, 2 for a wrong identifier and 3 for a
// wrong size. Damage to the sect object is reported with the audio line. Segment 0 sets four size
// bytes, because its size covers more than the header, while 68 fits in one.
const RefusedCase kRefused[] = {
    {"Empty", [](Bytes& b) { b.clear(); }, "ReadFilePropertiesObject failed 1\n"},
    {"CutInFileObject", [](Bytes& b) { b.resize(67); }, "ReadFilePropertiesObject failed 1\n"},
    {"FileGuid", [](Bytes& b) { b[3] ^= 1; }, "ReadFilePropertiesObject failed 2\n"},
    {"FileSize69", [](Bytes& b) { b[16] = 69; }, "ReadFilePropertiesObject failed 3\n"},
    {"CutInVideoObject", [](Bytes& b) { b.resize(100); }, "ReadVideoStreamPropertiesObject failed\n"},
    {"VideoGuid", [](Bytes& b) { b[68] ^= 1; }, "ReadVideoStreamPropertiesObject failed\n"},
    {"VideoSize", [](Bytes& b) { b[84] = 57; }, "ReadVideoStreamPropertiesObject failed\n"},
    {"CutInAudioObject", [](Bytes& b) { b.resize(150); }, "ReadAudioStreamPropertiesObject failed\n"},
    {"AudioGuid", [](Bytes& b) { b[139] ^= 1; }, "ReadAudioStreamPropertiesObject failed\n"},
    {"AudioSize", [](Bytes& b) { b[140] = 0; }, "ReadAudioStreamPropertiesObject failed\n"},
    {"CutInSect", [](Bytes& b) { b.resize(199); }, "ReadAudioStreamPropertiesObject failed\n"},
    {"SectGuid", [](Bytes& b) { b[180] ^= 1; }, "ReadAudioStreamPropertiesObject failed\n"},
    {"NoSegmentZero", [](Bytes& b) { b.resize(220); }, "ReadmdatSegmentObject1 (offset:200) failed 1\n"},
    {"SegmentZeroGuid", [](Bytes& b) { b[215] ^= 1; }, "ReadmdatSegmentObject1 (offset:200) failed 2\n"},
    {"SegmentZeroSize47", [](Bytes& b) { b[216] = 47, b[217] = b[218] = b[219] = 0; },
     "ReadmdatSegmentObject1 (offset:200) failed 3\n"},
    {"SegmentZeroTableBeyondFile",
     [](Bytes& b) { b[228] = 0xFF, b[229] = 0xFF, b[230] = 0xFF, b[231] = 0x0F; },
     "read video index table failed:read\n"},
};

INSTANTIATE_TEST_SUITE_P(Open, RefusedOpen, testing::ValuesIn(kRefused),
                         CaseName{});

TEST(Open, AMissingFileIsRefused) {
    ScratchDir dir;
    CustomMp4File* file = nullptr;
    EXPECT_EQ(printedBy([&] { file = custommp4_open(dir.file("none.ifv").c_str(), CUSTOMMP4_MODE_READ, 0); }),
              "open file failed\n");
    EXPECT_EQ(file, nullptr);
}

TEST(Open, FileTextAndSectSizeAreNotChecked) {
    ScratchDir dir;
    recmaker::Recording recording = threeSegments();
    // Empties the text in the file object; together with the wrong size below, it must not stop
    // the recording from opening.
    recording.fileText.clear();
    Bytes bytes = recmaker::buildRecording(recording);
    bytes[188] = 99;  // SectObject size
    writeBytes(dir.file("r.ifv"), bytes);
    OpenedFile opened;
    EXPECT_EQ(printedBy([&] { opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0); }), "");
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_get_video_frame_count(opened.handle), 30u);
}

TEST(Open, ATimeLineThatStartsLateHasItsOriginAndItsLength) {
    ScratchDir dir;
    recmaker::Recording recording = threeSegments();
    // Moves everything by one hour. Segment times and frame stamps have to move together, or the
    // index would no longer match the segment that holds it.
    for (recmaker::Segment& segment : recording.segments) {
        segment.startTime += 3'600'000;
        segment.endTime += 3'600'000;
        for (auto& frame : segment.video) frame.timeStamp += 3'600'000;
        for (auto& frame : segment.audio) frame.timeStamp += 3'600'000;
    }
    writeBytes(dir.file("late.ifv"), recmaker::buildRecording(recording));
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("late.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_get_start_time(opened.handle), 3'600'000u);
    // The length is the end minus the origin, 3601200 - 3600000, and not the last time on the
    // line. Frame stamps, by contrast, keep the full value.
    EXPECT_EQ(custommp4_get_duration(opened.handle), 1200u);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 3'600'000u);
    EXPECT_EQ(custommp4_get_start_time(nullptr), 0u);
}

TEST(Open, AMessageHandlerTakesTheLinesInPlaceOfStandardOutput) {
    ScratchDir dir;
    Bytes bytes = recmaker::buildRecording(threeSegments());
    bytes[0] ^= 0xFF;  // the file header's identifier
    writeBytes(dir.file("r.ifv"), bytes);
    // The open is refused, so the close is handed a null pointer here.
    const auto open = [&] { custommp4_close(custommp4_open(dir.file("r.ifv").c_str(), CUSTOMMP4_MODE_READ, 0)); };
    const std::string printed = printedBy(open);
    ASSERT_FALSE(printed.empty());

    std::string taken;
    // The handler is a plain function pointer and its lambda can capture nothing, so the string
    // travels through the context argument.
    custommp4_set_message_handler([](void* context, const char* line) { *static_cast<std::string*>(context) += line; },
                                  &taken);
    EXPECT_EQ(printedBy(open), "") << "nothing reaches standard output while a handler is installed";
    // The handler outlasts a single open call and points at a local string, so it has to be
    // removed before this test ends. No fatal check stands between setting and removing it, as
    // that could return early and leave it installed.
    custommp4_set_message_handler(nullptr, nullptr);
    EXPECT_EQ(taken, printed) << "the handler gets the very lines, line ends included";
    EXPECT_EQ(printedBy(open), printed) << "a null handler brings the default back";
}

// Builds the line expected for a broken segment. The index counts from 0 but the printed number
// from 1, so index 2 gives ReadmdatSegmentObject3. The offset is worked out from the file image,
// since it depends on the sizes stored there.
std::string segmentFailure(const Bytes& b, int index, int reason) {
    return "ReadmdatSegmentObject" + std::to_string(index + 1) + " (offset:" +
           std::to_string(segmentStart(b, index)) + ") failed " + std::to_string(reason) + "\n";
}

struct ChainCase {
    const char* name;
    std::function<void(recmaker::Recording&)> shape;
    // A function rather than a fixed text, because the offset in the line is known only once the
    // recording has been built.
    std::function<std::string(const Bytes&)> printed;
    std::uint32_t videoFrames;
    std::uint32_t duration;
};

class SegmentChain : public testing::TestWithParam<ChainCase> {};

TEST_P(SegmentChain, KeepsTheSegmentsBeforeABreak) {
    ScratchDir dir;
    recmaker::Recording recording = threeSegments();
    GetParam().shape(recording);
    const Bytes bytes = recmaker::buildRecording(recording);
    writeBytes(dir.file("r.ifv"), bytes);
    OpenedFile opened;
    EXPECT_EQ(printedBy([&] { opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0); }),
              GetParam().printed(bytes));
    // Unlike damage to segment 0, a break further on does not refuse the file: the open prints its
    // line and still gives a handle.
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_get_video_frame_count(opened.handle), GetParam().videoFrames);
    EXPECT_EQ(custommp4_get_duration(opened.handle), GetParam().duration);
    // Reads to the end to show that the frame count given above agrees with the frames that can
    // really be read.
    std::uint32_t read = 0;
    while (readVideo(opened.handle).result != 0) ++read;
    EXPECT_EQ(read, GetParam().videoFrames);
}

const auto kNothing = [](const Bytes&) { return std::string(); };

// Each segment kept adds 10 frames and 400 ms, so a break at the third leaves 20 and 800. A stored
// size of 20 is below the 48-byte header. A count of 0xFFFFFFFF ends at the first segment that
// cannot be read, where a fourth would start. A count that is too low is taken at its word,
// without a message, even though more segments follow.
const ChainCase kChains[] = {
    {"Whole", [](recmaker::Recording&) {}, kNothing, 30, 1200},
    {"ThirdSegmentWrongGuid", [](recmaker::Recording& r) { r.segments[2].wrongIdentifier = true; },
     [](const Bytes& b) { return segmentFailure(b, 2, 2); }, 20, 800},
    {"ThirdSegmentSizeBelowHeader", [](recmaker::Recording& r) { r.segments[2].storedSize = 20; },
     [](const Bytes& b) { return segmentFailure(b, 2, 3); }, 20, 800},
    {"CountBeyondTheChain", [](recmaker::Recording& r) { r.storedSegmentCount = 0xFFFFFFFF; },
     [](const Bytes& b) { return segmentFailure(b, 3, 1); }, 30, 1200},
    {"ChainPointsPastTheReadLimit", [](recmaker::Recording& r) { r.segments[1].storedSize = 0xFFFFFFF0; },
     [](const Bytes& b) {
         // Segment 1 itself is kept; its huge size only spoils the place of the next one. The read
         // call refuses that position with a line of its own, printed before the segment's line,
         // whereas the smaller jump in the next case gives the segment's line alone.
         return "custommp4_read_data:file_pos=" + std::to_string(segmentStart(b, 2)) + "\n" +
                segmentFailure(b, 2, 1);
     },
     20, 800},
    {"ChainPointsBeyondTheFile", [](recmaker::Recording& r) { r.segments[1].storedSize = 0x100000; },
     [](const Bytes& b) { return segmentFailure(b, 2, 1); }, 20, 800},
    {"CountBelowTheChain", [](recmaker::Recording& r) { r.storedSegmentCount = 1; }, kNothing, 10, 400},
    {"NoSegments", [](recmaker::Recording& r) { r.storedSegmentCount = 0; }, kNothing, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Open, SegmentChain, testing::ValuesIn(kChains),
                         CaseName{});

}  // namespace
}  // namespace halvera::test
