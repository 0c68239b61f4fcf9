// Seeking to the key frame at or before a time: the key frame it lands on
// over all segments, the audio frame that follows, and the seeks that
// change nothing.
#include <gtest/gtest.h>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

// Segment 0: video 1000..2960 ms, key frames at 1000 and 2000, audio
// 1020..2980. Segment 1: empty. Segment 2: video 3000..4960, key frames at
// 3000 and 4000, audio 3020..4980. Segment 3: audio alone, 5020..5380.
recmaker::Recording keyFramesInSeveralSegments() {
    recmaker::Recording recording;
    // Has neither video nor audio and takes no time, so a search has to step over it to get from
    // segment 0 to segment 2.
    recmaker::Segment empty;
    empty.startTime = 3000;
    empty.endTime = 3000;
    recording.segments = {makeSegment(1000, 50, 50, 25), empty, makeSegment(3000, 50, 50, 25, 50),
                          makeSegment(5000, 0, 10, 25, 100)};
    return recording;
}

// Must equal the value that the audio read helper leaves in the time stamp when no frame is given,
// since the test compares the two directly.
constexpr std::uint32_t kNoAudio = 0xDEADBEEF;  // the audio read gives no frame

struct KeySeekCase {
    const char* name;
    std::uint32_t target;
    std::uint32_t videoTimeStamp;  // of the next video frame read
    std::uint32_t audioTimeStamp;  // of the next audio frame read
};

class KeyFrameSeek : public testing::TestWithParam<KeySeekCase> {};

TEST_P(KeyFrameSeek, LandsOnTheLastKeyFrameAtOrBeforeTheTarget) {
    ScratchDir dir;
    recmaker::writeRecording(dir.file("r.ifv"), keyFramesInSeveralSegments());
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    // Read into the recording first, so that a seek that changed nothing would show.
    for (int i = 0; i < 70; ++i) readVideo(opened.handle);
    // The next frames would now be video 3800 (50 frames of segment 0 and 20 of segment 2) and
    // audio 1420. Neither is an expected value in the table, so a seek has to move both streams,
    // backwards in many cases.
    for (int i = 0; i < 10; ++i) readAudio(opened.handle);

    // A value that no case expects, so the check fails if the call does not set it.
    int result = 99;
    EXPECT_EQ(printedBy([&] { result = custommp4_seek_to_key_frame_at_or_before(opened.handle, GetParam().target); }),
              "");
    EXPECT_EQ(result, 1);
    const VideoRead video = readVideo(opened.handle);
    EXPECT_EQ(video.timeStamp, GetParam().videoTimeStamp);
    EXPECT_EQ(video.frameType, 5);
    const AudioRead audio = readAudio(opened.handle);
    // Audio goes to the first frame at or after the target, not after the key frame. Target 1999
    // gives video 1000 but audio 2020, so the video read first is older than the sound.
    EXPECT_EQ(audio.timeStamp, GetParam().audioTimeStamp);
    EXPECT_EQ(audio.result, GetParam().audioTimeStamp == kNoAudio ? 0u : 168u);
}

// The targets sit on both sides of each boundary: 1999 still belongs to the key frame at 1000,
// while 2000 takes its own. At 2990 segment 0 has no sound left, its last frame being at 2980, so
// audio comes from 3020 in segment 2. At 5110 the video stays at 4000, because segment 3 has none,
// while audio is found there at 5140.
const KeySeekCase kKeySeeks[] = {
    {"AtZeroTakesTheFirstKeyFrame", 0, 1000, 1020},
    {"BeforeTheFirstKeyFrameTakesTheFirstKeyFrame", 999, 1000, 1020},
    {"ExactlyOnTheFirstKeyFrame", 1000, 1000, 1020},
    {"BetweenKeyFrames", 1999, 1000, 2020},
    {"ExactlyOnALaterKeyFrame", 2000, 2000, 2020},
    {"AfterTheLastFrameOfASegment", 2990, 2000, 3020},
    {"ExactlyOnTheFirstKeyFrameAfterAnEmptySegment", 3000, 3000, 3020},
    {"SoundExactlyOnTheTarget", 4500, 4000, 4500},
    {"AfterTheLastKeyFrameInASegmentOfSoundAlone", 5110, 4000, 5140},
    {"AfterTheLastSound", 9000, 4000, kNoAudio},
    {"FarPastTheEnd", 0xFFFFFFFF, 4000, kNoAudio},
};

INSTANTIATE_TEST_SUITE_P(Container, KeyFrameSeek, testing::ValuesIn(kKeySeeks), CaseName{});

TEST(KeyFrameSeekThenRead, FramesFollowTheKeyFrameInStoredOrderAcrossSegments) {
    ScratchDir dir;
    recmaker::writeRecording(dir.file("r.ifv"), keyFramesInSeveralSegments());
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    ASSERT_EQ(custommp4_seek_to_key_frame_at_or_before(opened.handle, 2500), 1);
    std::vector<std::uint32_t> stamps;
    for (VideoRead read = readVideo(opened.handle); read.result != 0; read = readVideo(opened.handle))
        stamps.push_back(read.timeStamp);
    // Fatal because the checks below index into the list. The key frame at 2000 is frame 25 of the
    // 50 in segment 0, which leaves 25, and segment 2 adds 50.
    ASSERT_EQ(stamps.size(), 75u) << "25 frames of segment 0 from 2000 ms, then all of segment 2";
    EXPECT_EQ(stamps.front(), 2000u);
    EXPECT_EQ(stamps[25], 3000u);
    EXPECT_EQ(stamps.back(), 4960u);
}

TEST(KeyFrameSeekThenRead, TheDesignedSeekStillKeepsItsLead) {
    ScratchDir dir;
    recmaker::writeRecording(dir.file("r.ifv"), keyFramesInSeveralSegments());
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    ASSERT_EQ(custommp4_seek_to_key_frame_at_or_before(opened.handle, 2500), 1);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 2000u);
    // Same target, different rule: 2500 - 1600 = 900, and the first key frame from there on is at
    // 1000, whereas the other seek chose 2000.
    ASSERT_EQ(custommp4_seek_to_time_stamp(opened.handle, 2500), 1);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 1000u) << "the first key frame at most 1600 ms before";
}

// Without a key frame the seek moves nothing; a table that cannot be read
// fails it with one line and moves nothing either.
struct KeySeekFailureCase {
    const char* name;
    // A plain function pointer, so the cases can use only lambdas that capture nothing. It changes
    // the recording before it is written.
    void (*damage)(recmaker::Recording&);
    std::uint32_t target;
    const char* printed;
    // 1 means that the seek moved, 0 that there was no key frame to go to, and -1 that a table
    // could not be read.
    int result;
};

class KeyFrameSeekFailure : public testing::TestWithParam<KeySeekFailureCase> {};

TEST_P(KeyFrameSeekFailure, LeavesTheNextFramesWhereTheyWere) {
    ScratchDir dir;
    recmaker::Recording recording = keyFramesInSeveralSegments();
    GetParam().damage(recording);
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    // The open must still succeed with the damage in place: the broken tables belong to segments 2
    // and 3, and they matter only once the seek asks for them.
    ASSERT_NE(opened.handle, nullptr);
    for (int i = 0; i < 3; ++i) readVideo(opened.handle);
    for (int i = 0; i < 2; ++i) readAudio(opened.handle);

    int result = 99;
    EXPECT_EQ(printedBy([&] { result = custommp4_seek_to_key_frame_at_or_before(opened.handle, GetParam().target); }),
              GetParam().printed);
    EXPECT_EQ(result, GetParam().result);
    // Three video reads from 1000 and two audio reads from 1020 leave 1120 and 1100 as the next
    // stamps. Both are checked because a seek that fails on the audio table must not have moved
    // the video already.
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 1120u);
    EXPECT_EQ(readAudio(opened.handle).timeStamp, 1100u);
}

// With target 2000 the right key frame is in segment 0, but the search still reads segment 2's
// video table and fails on it. With target 5100 the audio table of segment 3 is needed, since the
// sound of segment 2 ends at 4980.
const KeySeekFailureCase kKeySeekFailures[] = {
    {"NoKeyFrameAtAll",
     [](recmaker::Recording& r) {
         // Type 5 marks a key frame in these recordings; giving every frame type 1 leaves none to
         // land on.
         for (auto& segment : r.segments)
             for (auto& frame : segment.video) frame.frameType = 1;
     },
     2000, "", 0},
    {"AVideoTableBeyondTheEndOfTheFile",
     [](recmaker::Recording& r) { r.segments[2].storedVideoCount = 0x10000000; },
     2000, "custommp4_seek_to_key_frame_at_or_before:ReadVideoIndexTable error\n", -1},
    {"AnAudioTableBeyondTheEndOfTheFile",
     [](recmaker::Recording& r) { r.segments[3].storedAudioCount = 0x10000000; },
     5100, "custommp4_seek_to_key_frame_at_or_before:ReadAudioIndexTable error\n", -1},
};

INSTANTIATE_TEST_SUITE_P(Container, KeyFrameSeekFailure, testing::ValuesIn(kKeySeekFailures), CaseName{});

// Has the same damage as the last case above, but target 4500 finds its sound in segment 2, so the
// broken table of segment 3 is not touched. The plain test can share the suite name because the
// instantiated one carries the Container prefix.
TEST(KeyFrameSeekFailure, AnAudioTableNotNeededDoesNotFailTheSeek) {
    ScratchDir dir;
    recmaker::Recording recording = keyFramesInSeveralSegments();
    recording.segments[3].storedAudioCount = 0x10000000;
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    EXPECT_EQ(custommp4_seek_to_key_frame_at_or_before(opened.handle, 4500), 1);
    EXPECT_EQ(readVideo(opened.handle).timeStamp, 4000u);
    EXPECT_EQ(readAudio(opened.handle).timeStamp, 4500u);
}

}  // namespace
}  // namespace halvera::test
