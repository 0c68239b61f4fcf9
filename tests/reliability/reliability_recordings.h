// The recordings of the reliability tests: made from test patterns encoded
// at build time and voice frames encoded from a tone, written to files of
// their own in the temporary folder, removed when the test program ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"

namespace halvera::reliability {

using Bytes = std::vector<std::uint8_t>;

// Access units of the streams encoded for these tests (one key frame each
// 50 frames): 10 frames of 176x144; 10 frames of 1920x1080 in one colour;
// 100 frames of 64x64.
std::vector<recmaker::AccessUnit> smallUnits();
std::vector<recmaker::AccessUnit> hdUnits();
std::vector<recmaker::AccessUnit> tinyUnits();

// `count` voice frames of `frameBytes` bytes (8 to 248) holding a 440 Hz tone.
std::vector<Bytes> toneFrames(std::size_t count, std::uint32_t frameBytes = 168);

// The usual damaged-recording base: the 10 small frames at 25 frames/s with
// a tone of 168-byte voice frames, in two segments of 5 video frames each.
recmaker::Recording smallRecording();

// A new file name in the temporary folder, removed when the program ends.
std::filesystem::path scratchFile(const std::string& name);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);
std::filesystem::path writeScratch(const std::string& name, const recmaker::Recording& recording);

}  // namespace halvera::reliability
