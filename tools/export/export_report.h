// What an evidence report says about an export, and its two forms: JSON
// for programs (halvera-export --verify reads it back) and plain text for
// people. Times of day are the recorder's clock as the recording stores it
// (seconds since 1970 read as UTC, never moved into the reader's time zone)
// plus the clock correction when one is applied; the time the export was
// made is the system's clock in UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvera::exporter {

// One recording of the export, as read from it.
struct SourceFacts {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    std::uint32_t creationTime = 0;  // seconds since 1970 by the recorder's clock; 0: none
    std::uint32_t startStamp = 0;    // the first segment's start: 0 s into the recording
    std::optional<std::uint32_t> firstPictureStamp, lastPictureStamp;  // the whole recording
    std::optional<std::uint32_t> firstExportedStamp, lastExportedStamp;  // the range exported
    std::uint32_t picturesTaken = 0;
    std::uint32_t picturesBeforeKeyFrame = 0;
    std::uint32_t picturesUnreadable = 0;  // damaged: the payload cannot be read
    std::uint32_t picturesUnindexed = 0;   // in segments whose index tables cannot be read
    std::uint32_t soundTaken = 0;
    std::uint32_t soundUnreadable = 0;
    std::uint32_t soundUndecodable = 0;
    std::uint32_t soundUnindexed = 0;
    std::uint32_t segmentsSkipped = 0;  // after a break in the segment chain
    std::uint32_t gapsClosed = 0;
    std::int64_t gapsClosedMs = 0;
};

struct ReportFacts {
    std::string program;        // "halvera-export 0.1.0"
    std::int64_t madeAt = 0;    // seconds since 1970, UTC
    std::int64_t clockOffsetSeconds = 0;  // the correction added to the recorder's clock
    std::vector<SourceFacts> sources;
    std::string output;         // its file name
    std::string container;      // "mp4", "matroska", "wav"
    std::uint64_t outputSize = 0;
    std::string outputSha256;
    // Video: how the pictures came to the output, and their hashes.
    bool hasVideo = false;
    bool reencoded = false;     // false: copied as recorded
    std::string encoder;        // when re-encoded: the encoder and its settings
    std::uint32_t pictures = 0;
    std::string frameMd5File;   // its file name
    std::string frameMd5Sha256;
    std::string sourcePicturesMd5;  // MD5 of the source pictures' MD5 lines, one a line
    std::string outputPicturesMd5;  // the same of the output's pictures
    bool picturesEqual = false;
    // When re-encoded: the MD5 of each source picture, in order (the
    // output's are in the framemd5 file).
    std::vector<std::string> sourcePictureMd5s;
    // Sound: the MD5 of the source's decoded sound as 8000 Hz 16-bit PCM.
    bool hasSound = false;
    std::int64_t soundSamples = 0;
    std::string soundPcmMd5;
    std::string soundNote;
    std::string textFile;       // the readable report's file name
    std::string textSha256;
};

// "2027-01-03 14:05:09.040": a moment `ms` after `seconds` since 1970, as UTC.
std::string clockText(std::int64_t seconds, std::int64_t ms = 0);

std::string reportJson(const ReportFacts& facts);
std::string reportText(const ReportFacts& facts);

}  // namespace halvera::exporter
