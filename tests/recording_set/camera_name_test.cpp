// Cameras told by file name: the name without its last run of six or more
// digits and what follows it.
#include <gtest/gtest.h>

#include "recording_set/camera_name.h"
#include "tests/support/named_cases.h"

namespace halvera::test {
namespace {
using halvera::test::PrintTo;

// Runs cameraOf over a table of file names and compares the result with the camera each should
// give. The table probes both sides of the six-digit limit, which run counts when there are
// several, and names with no camera part at all.
struct CameraCase {
    const char* name;
    const char* fileName;
    const char* camera;
};

class CameraName : public testing::TestWithParam<CameraCase> {};

TEST_P(CameraName, IsTheNameBeforeItsDateDigits) {
    EXPECT_EQ(recording_set::cameraOf(GetParam().fileName), GetParam().camera);
}

// In ch02_20261216_140000 the last long run is the six-digit time, so the date stays in the
// camera's name. In ch01_20261216140000_1 the final 1 is too short to count, so the cut falls
// before the date.
const CameraCase kCameras[] = {
    {"DateAndTime", "ch01_20261216140000.ifv", "ch01_"},
    {"DateThenTime", "ch02_20261216_140000.ifv", "ch02_20261216_"},
    {"DigitsAfterTheDate", "front-261216-01.ifv", "front-"},
    {"SixDigitsAreEnough", "cam123456.ifv", "cam"},
    {"FiveDigitsAreNot", "cam12345.ifv", "cam12345.ifv"},
    {"OnlyDigits", "20261216140000.ifv", ""},
    {"UpperCaseExtension", "CH03_20261216140000.IFV", "CH03_"},
    {"NoDigits", "garage.ifv", "garage.ifv"},
    {"ShortRunAfterTheDate", "ch01_20261216140000_1.ifv", "ch01_"},
    {"CameraNumberIsKept", "ch12345_20261216.ifv", "ch12345_"},
};

INSTANTIATE_TEST_SUITE_P(Sets, CameraName, testing::ValuesIn(kCameras), CaseName{});

}  // namespace
}  // namespace halvera::test
