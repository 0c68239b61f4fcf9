// Damaged recordings: cut anywhere, bytes flipped anywhere, counts that
// claim more than the file holds. Each is refused or played as far as it is
// sound, without a crash, a hang or a leak.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "tests/container/container_fixtures.h"

namespace halvera::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sampleBytes() {
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 6, 6), makeSegment(240, 6, 6, 5, 6), makeSegment(480, 6, 6, 5, 12)};
    return recmaker::buildRecording(recording);
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct PlayedOut {
    bool opened = false;
    std::uint32_t videoFrames = 0;
    std::uint32_t audioFrames = 0;
};

// Opens the file and reads, seeks and reads again as a player would,
// giving up after far more calls than any sound file needs.
PlayedOut playOut(const std::filesystem::path& path) {
    PlayedOut out;
    printedBy([&] {
        OpenedFile opened;
        opened.handle = custommp4_open(path.c_str(), 0, 0);
        if (opened.handle == nullptr) return;
        out.opened = true;
        for (int pass = 0; pass < 2; ++pass) {
            for (int call = 0; call < 1000; ++call) out.videoFrames += readVideo(opened.handle).result != 0;
            for (int call = 0; call < 1000; ++call) out.audioFrames += readAudio(opened.handle).result != 0;
            custommp4_seek_to_time_stamp(opened.handle, 300);
        }
    });
    return out;
}

TEST(DamagedRecording, CutAnywhereIsRefusedOrPlaysWhatRemains) {
    ScratchDir dir;
    const Bytes whole = sampleBytes();
    std::uint32_t previousFrames = 0;
    for (std::size_t length = 0; length <= whole.size(); length += 5) {
        writeBytes(dir.file("cut.ifv"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        const PlayedOut out = playOut(dir.file("cut.ifv"));
        EXPECT_EQ(out.opened, length >= 200 + 48 + 6 * 28 + 6 * 24) << "cut at " << length;
        EXPECT_LE(out.videoFrames, 2u * 18u) << "cut at " << length;
        if (out.opened) {
            EXPECT_GE(out.videoFrames + out.audioFrames, previousFrames) << "a longer file never plays less";
            previousFrames = out.videoFrames + out.audioFrames;
        }
    }
    // The whole file: all 18 frames, then from the key frame at 400 ms after the seek to 300 ms.
    EXPECT_EQ(playOut(dir.file("cut.ifv")).videoFrames, 18u + 8u);
}

TEST(DamagedRecording, FlippedBytesNeverCrash) {
    ScratchDir dir;
    const Bytes whole = sampleBytes();
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> where(0, whole.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes damaged = whole;
        for (int flips = 1 + trial % 8; flips > 0; --flips) damaged[where(random)] = static_cast<std::uint8_t>(value(random));
        writeBytes(dir.file("flipped.ifv"), damaged);
        playOut(dir.file("flipped.ifv"));
    }
}

TEST(DamagedRecording, RandomBytesAreRefused) {
    ScratchDir dir;
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial) {
        Bytes noise(static_cast<std::size_t>(trial * 97));
        for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
        writeBytes(dir.file("noise.ifv"), noise);
        EXPECT_FALSE(playOut(dir.file("noise.ifv")).opened);
    }
}

struct ClaimCase {
    const char* name;
    std::function<void(recmaker::Recording&)> claim;
    std::uint32_t videoFrames;
    std::uint32_t audioFrames;
    const char* printedFirst;  // the first line printed after the open
};

class ImpossibleCounts : public testing::TestWithParam<ClaimCase> {};

// A segment whose tables cannot be loaded is passed over; reading goes on
// after it, and nothing is allocated for what the file cannot hold.
TEST_P(ImpossibleCounts, PassOverTheSegmentThatClaimsThem) {
    ScratchDir dir;
    recmaker::Recording recording;
    recording.segments = {makeSegment(0, 6, 6), makeSegment(240, 6, 6, 5, 6), makeSegment(480, 6, 6, 5, 12)};
    GetParam().claim(recording);
    recmaker::writeRecording(dir.file("r.ifv"), recording);
    OpenedFile opened;
    opened.handle = custommp4_open(dir.file("r.ifv").c_str(), 0, 0);
    ASSERT_NE(opened.handle, nullptr);
    std::uint32_t video = 0, audio = 0;
    const std::string printed = printedBy([&] {
        for (int call = 0; call < 100; ++call) video += readVideo(opened.handle).result != 0;
        for (int call = 0; call < 100; ++call) audio += readAudio(opened.handle).result != 0;
    });
    EXPECT_EQ(video, GetParam().videoFrames);
    EXPECT_EQ(audio, GetParam().audioFrames);
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), GetParam().printedFirst);
}

const ClaimCase kClaims[] = {
    {"VideoCountBeyondTheFile", [](recmaker::Recording& r) { r.segments[1].storedVideoCount = 0xFFFFFFF0; }, 12, 18,
     "read video index table failed 2\n"},
    {"AudioCountBeyondTheFile", [](recmaker::Recording& r) { r.segments[1].storedAudioCount = 0x7FFFFFFF; }, 18, 12,
     "read audio index table failed 2\n"},
    {"BothCountsOverflowTheTotals",
     [](recmaker::Recording& r) {
         r.segments[1].storedVideoCount = 0xFFFFFFFF;
         r.segments[1].storedAudioCount = 0xFFFFFFFF;
     },
     6, 6, ""},
};

INSTANTIATE_TEST_SUITE_P(Container, ImpossibleCounts, testing::ValuesIn(kClaims),
                         CaseName{});

}  // namespace
}  // namespace halvera::test
