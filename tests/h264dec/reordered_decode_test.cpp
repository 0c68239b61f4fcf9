// A High-profile stream with three B-frames: the decoder holds pictures back
// until their turn, gives the held ones when drained, and stamps each picture
// with its place on the time line. A stream without B-frames keeps giving
// unit n's picture at once, with unit n's stamp, and has nothing to drain.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/h264dec/decoder_fixtures.h"

namespace halvera::test {
namespace {

// What is kept of a picture that came out. The checksum stands in for the planes, so nothing here
// depends on how long the decoder leaves their memory unchanged. The two stamps can differ:
// timestamp is the picture's place in showing order, unitTimestamp the stamp of the unit it was
// coded in.
struct Shown {
    std::string checksum;
    std::int64_t timestamp;
    std::int64_t unitTimestamp;
};

// Runs one decoder over parts of a recording and gathers its pictures in the order they come out.
// Both feed() and drain() append to the same list through keep(), so tests can index across
// several calls.
class PictureCollector {
public:
    explicit PictureCollector(const TestRecording& recording)
        : recording_(recording), decoder_(H264DecAttributesForSize(recording.width, recording.height)) {}

    // Feeds units [from, to) with their stored stamps; counts what came out.
    int feed(std::size_t from, std::size_t to) {
        int pictures = 0;
        for (std::size_t n = from; n < to; ++n) {
            const StoredUnit& unit = recording_.units[n];
            DecodedPicture picture{};
            // A nonzero result is not taken as an error, since a unit whose picture is held back
            // gives none. A unit that fails looks the same here, so the tests must check the
            // counts.
            if (H264DecAU(decoder_.get(), unit.bytes.data(), static_cast<uint32_t>(unit.bytes.size()),
                          unit.timeStamp, &picture, 0) != 0)
                continue;
            keep(picture);
            ++pictures;
        }
        return pictures;
    }
    // Takes held pictures one at a time until the decoder has no more, and returns how many there
    // were. A result of 0 means that nothing was held.
    int drain() {
        int pictures = 0;
        DecodedPicture picture{};
        while (H264DecDrain(decoder_.get(), &picture) == 0) {
            keep(picture);
            ++pictures;
        }
        return pictures;
    }
    H264DecHandle decoder() const { return decoder_.get(); }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    void keep(const DecodedPicture& picture) {
        shown_.push_back({pictureChecksum(picture, recording_.width, recording_.height), picture.timestamp,
                          picture.unit_timestamp});
    }

    // Only a reference is kept, so the recording has to outlive the collector.
    const TestRecording& recording_;
    ScopedDecoder decoder_;
    std::vector<Shown> shown_;
};

// Stamps of units [from, to) in stored order, which need not be the order in which the pictures
// are shown.
std::vector<std::int64_t> storedStamps(const TestRecording& recording, std::size_t from, std::size_t to) {
    std::vector<std::int64_t> stamps;
    for (std::size_t n = from; n < to; ++n) stamps.push_back(recording.units[n].timeStamp);
    return stamps;
}

TEST(ReorderedDecode, GivesEveryPictureOfABFrameStreamEqualToTheReference) {
    const TestRecording recording = loadTestRecording("cif_bframes");
    ASSERT_EQ(recording.units.size(), 150u);
    ASSERT_EQ(recording.referenceChecksums.size(), 150u);

    PictureCollector collector(recording);
    const int decoded = collector.feed(0, recording.units.size());
    // The two counts work together: fewer than 150 before draining proves that pictures were held
    // back, and exactly 150 in total proves that none was lost or given twice.
    EXPECT_LT(decoded, 150) << "a B-frame stream holds pictures back";
    EXPECT_EQ(decoded + collector.drain(), 150);
    ASSERT_EQ(collector.shown().size(), 150u);
    // The reference checksums are in showing order, so picture k is the k-th to come out, not the
    // picture of unit k.
    for (std::size_t k = 0; k < 150; ++k)
        EXPECT_EQ(collector.shown()[k].checksum, recording.referenceChecksums[k]) << "picture " << k;
}

TEST(ReorderedDecode, PicturesTakeTheStoredStampsInRisingOrder) {
    const TestRecording recording = loadTestRecording("cif_bframes");
    PictureCollector collector(recording);
    collector.feed(0, recording.units.size());
    collector.drain();
    ASSERT_EQ(collector.shown().size(), recording.units.size());

    std::vector<std::int64_t> times;
    std::vector<std::int64_t> unitTimes;
    for (const Shown& picture : collector.shown()) {
        times.push_back(picture.timestamp);
        unitTimes.push_back(picture.unitTimestamp);
    }
    // The k-th picture shown must carry the k-th smallest stamp, whichever unit it came from. Take
    // units stamped 0, 40, 80, 120 and 160 where the second is shown last: the unit stamps come
    // out as 0, 80, 120, 160, 40, but the timestamps as 0, 40, 80, 120, 160.
    std::vector<std::int64_t> stored = storedStamps(recording, 0, recording.units.size());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(times, stored);
    // Each picture names its own unit: every unit once, not in stored order.
    EXPECT_EQ(std::set<std::int64_t>(unitTimes.begin(), unitTimes.end()).size(), recording.units.size());
    EXPECT_FALSE(std::is_sorted(unitTimes.begin(), unitTimes.end()));
}

TEST(ReorderedDecode, ResetBeforeAJumpLeavesNoPictureOfTheOldPlace) {
    const TestRecording recording = loadTestRecording("cif_bframes");
    // The jump has to land on a key frame, as after a reset there are no earlier pictures to
    // predict from.
    ASSERT_TRUE(recording.units[100].isKeyFrame());
    PictureCollector collector(recording);
    collector.feed(0, 30);  // the decoder now holds pictures of the first group
    H264DecReset(collector.decoder());
    // Pictures given out before the reset stay in the list, so the checks below count from here.
    const std::size_t before = collector.shown().size();
    collector.feed(100, 150);
    collector.drain();
    // A picture left over from units 0 to 29 would make this more than 50, and one lost after the
    // jump would make it less.
    ASSERT_EQ(collector.shown().size() - before, 50u);
    for (std::size_t k = 0; k < 50; ++k) {
        EXPECT_EQ(collector.shown()[before + k].checksum, recording.referenceChecksums[100 + k]) << "picture " << k;
        EXPECT_EQ(collector.shown()[before + k].timestamp, recording.units[100 + k].timeStamp) << "picture " << k;
    }
}

TEST(ReorderedDecode, UnitsBeforeTheFirstKeyFrameLeaveNoStampBehind) {
    const TestRecording recording = loadTestRecording("cif_bframes");
    ASSERT_TRUE(recording.units[50].isKeyFrame());
    PictureCollector collector(recording);
    // Units 40 to 49 lie between the key frames at 0 and 50, so what they are predicted from was
    // never decoded.
    EXPECT_EQ(collector.feed(40, 50), 0) << "no picture before a key frame";
    collector.feed(50, 150);
    collector.drain();
    ASSERT_EQ(collector.shown().size(), 100u);
    // Had the stamps of the ten refused units been kept, the first picture would take the smallest
    // of them, that of unit 40, and all later ones would be shifted as well.
    EXPECT_EQ(collector.shown().front().timestamp, recording.units[50].timeStamp);
    EXPECT_EQ(collector.shown().front().checksum, recording.referenceChecksums[50]);
    EXPECT_EQ(collector.shown().back().timestamp, recording.units[149].timeStamp);
}

TEST(ReorderedDecode, AStreamWithoutBFramesGivesEachUnitsPictureAtOnceWithItsStamp) {
    const TestRecording recording = loadTestRecording("cif");
    PictureCollector collector(recording);
    for (std::size_t n = 0; n < 60; ++n) {
        // Feeding one unit per call ties each picture to its unit: the count must be 1 every time,
        // and back() is then the picture of unit n.
        ASSERT_EQ(collector.feed(n, n + 1), 1) << "unit " << n;
        EXPECT_EQ(collector.shown().back().timestamp, recording.units[n].timeStamp) << "unit " << n;
        EXPECT_EQ(collector.shown().back().unitTimestamp, recording.units[n].timeStamp) << "unit " << n;
    }
    EXPECT_EQ(collector.drain(), 0);
    // Draining held nothing and left the decoder as it was: the next unit
    // still decodes from its reference pictures.
    ASSERT_EQ(collector.feed(60, 61), 1);
    EXPECT_EQ(collector.shown().back().checksum, recording.referenceChecksums[60]);
}

}  // namespace
}  // namespace halvera::test
