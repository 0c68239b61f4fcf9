// The container library's lines taken by the tools: each thread's
// collector keeps its own thread's lines, while other threads collect
// theirs side by side; collectors nest.
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "container/custommp4.h"
#include "tests/support/scratch_dir.h"
#include "tools/common/container_messages.h"

namespace halvera::tools::test {
namespace {

using halvera::test::ScratchDir;

// Opens `path` (which is no recording) `times` times, collecting the lines.
std::vector<std::string> linesOfOpening(const std::string& path, int times) {
    ContainerMessages messages;
    for (int i = 0; i < times; ++i) {
        CustomMp4File* file = custommp4_open(path.c_str(), CUSTOMMP4_MODE_READ, 0);
        if (file != nullptr) custommp4_close(file);
    }
    return messages.finish();
}

TEST(ContainerMessages, EachThreadKeepsItsOwnLines) {
    ScratchDir dir;
    const std::string missing = dir.file("none.ifv").string();
    const std::string noise = dir.file("noise.ifv").string();
    std::ofstream(noise, std::ios::binary) << std::string(3000, '\x5a');
    constexpr int kTimes = 300;
    std::vector<std::string> ofMissing, ofNoise;
    std::thread other([&] { ofNoise = linesOfOpening(noise, kTimes); });
    ofMissing = linesOfOpening(missing, kTimes);
    other.join();
    EXPECT_EQ(ofMissing, std::vector<std::string>(kTimes, "open file failed"));
    EXPECT_EQ(ofNoise, std::vector<std::string>(kTimes, "ReadFilePropertiesObject failed 2"));
}

TEST(ContainerMessages, AnInnerCollectorTakesTheLinesUntilItFinishes) {
    ScratchDir dir;
    const std::string missing = dir.file("none.ifv").string();
    ContainerMessages outer;
    EXPECT_EQ(linesOfOpening(missing, 2), std::vector<std::string>(2, "open file failed"));
    EXPECT_EQ(custommp4_open(missing.c_str(), CUSTOMMP4_MODE_READ, 0), nullptr);
    EXPECT_EQ(outer.finish(), std::vector<std::string>{"open file failed"});
    EXPECT_EQ(outer.finish(), std::vector<std::string>{});
}

}  // namespace
}  // namespace halvera::tools::test
