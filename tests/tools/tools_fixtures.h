// Helpers of the export and probe tests: the fixture recordings, a scratch
// folder, running a program and reading its output, and the pictures and
// sound of a recording as the project's own decoders make them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/named_cases.h"
#include "tests/support/scratch_dir.h"
#include "tools/recmaker/h264_access_units.h"
#include "tools/recmaker/recording_maker.h"

namespace halvera::tools::test {

inline const std::string kFixtures = HALVERA_TOOLS_FIXTURES;
inline const std::string kToneRecording = kFixtures + "/tone.ifv";      // 6 s, 150 frames, 440 Hz tone
inline const std::string kSilentRecording = kFixtures + "/silent.ifv";  // the same pictures, no sound
inline const std::string kPatternStream = kFixtures + "/pattern.264";
inline constexpr int kPatternFrames = 150;

using halvera::test::CaseName;
using halvera::test::ScratchDir;
namespace {
using halvera::test::PrintTo;  // beside the cases, where GoogleTest looks for it
}  // namespace

struct Ran {
    int status = -1;  // exit status; 128 + signal when a signal ended it
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line, catching its output.
Ran run(const std::string& command);
// Runs `body` in a forked child that then exits with 0; the child's exit
// status, or -1 when it could not be started or did not exit by itself
// (a signal ended it).
int exitStatusInChild(const std::function<void()>& body);
// Quotes a path for a shell command line.
std::string quote(const std::string& text);
// Standard output of a command as bytes.
std::vector<std::uint8_t> bytesFrom(const std::string& command);

// Every picture the project's decoder makes of the recording's units, each
// as packed Y, Cb, Cr planes.
std::vector<std::vector<std::uint8_t>> projectPictures(const std::string& recording);
// The recording's sound through the voice decoder, frame after frame.
std::vector<std::int16_t> projectSound(const std::string& recording);
// Samples from little-endian bytes.
std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& bytes);

// The access units of the test pattern.
std::vector<recmaker::AccessUnit> patternUnits();

}  // namespace halvera::tools::test
