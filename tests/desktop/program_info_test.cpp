// --help and --version on every program: printed at once and with exit
// status 0, without a window and without a display; for the player, every
// other argument keeps its meaning.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/program_run.h"
#include "ui/program_info.h"

namespace halvera::test {
namespace {

using ui::ProgramInfoRequest;

struct ProgramCase {
    const char* name;
    const char* path;
};

void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.name; }

// The player, the recording maker, the recording describer, the probe, the exporter and the
// thumbnailer, as far as the build has them.
const ProgramCase kPrograms[] = {
#include "desktop_programs.inc"
};

// No display of any kind: a program that tried to open a window would fail.
const std::map<std::string, std::string> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};

class ProgramInfoOf : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramInfoOf, VersionIsOneLineWithTheProgramsNameAndVersion) {
    const ProgramRun run = runProgram({GetParam().path, "--version"}, kNoDisplay);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ": " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(GetParam().name) + " " + HALVERA_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

TEST_P(ProgramInfoOf, HelpShowsTheUsage) {
    const ProgramRun run = runProgram({GetParam().path, "--help"}, kNoDisplay);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status << ": " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(std::string("usage: ") + GetParam().name, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInfoOf, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& param) {
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(PlayerProgramInfo, OnlyHelpAndVersionAreAnsweredAnywhereOnTheLine) {
    struct Case {
        std::vector<const char*> argv;
        ProgramInfoRequest expected;
    };
    const Case cases[] = {
        {{"halvera"}, ProgramInfoRequest::None},
        {{"halvera", "a.ifv"}, ProgramInfoRequest::None},
        {{"halvera", "-x", "/p", "a.ifv"}, ProgramInfoRequest::None},
        {{"halvera", "-h"}, ProgramInfoRequest::None},
        {{"halvera", "--helpful", "--versions", "-version"}, ProgramInfoRequest::None},
        {{"halvera", "--help"}, ProgramInfoRequest::Help},
        {{"halvera", "--version"}, ProgramInfoRequest::Version},
        {{"halvera", "a.ifv", "--version"}, ProgramInfoRequest::Version},
        {{"halvera", "-x", "--help", "--version"}, ProgramInfoRequest::Help},
        {{"halvera", "--version", "--help"}, ProgramInfoRequest::Version},
        // The values of --at and --clock-offset are never flags.
        {{"halvera", "--at", "--help", "a.ifv"}, ProgramInfoRequest::None},
        {{"halvera", "--clock-offset", "--version"}, ProgramInfoRequest::None},
        {{"halvera", "--at=--help", "--version"}, ProgramInfoRequest::Version},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* argument : c.argv) line += std::string(argument) + " ";
        EXPECT_EQ(ui::programInfoRequest(static_cast<int>(c.argv.size()), c.argv.data()), c.expected) << line;
    }
}

}  // namespace
}  // namespace halvera::test
