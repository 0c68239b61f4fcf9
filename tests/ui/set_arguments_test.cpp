// The set's part of the command line: --at and --clock-offset take their
// values in either form, and a folder or several paths make a set while
// one recording stays as designed.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "ui/command_line.h"
#include "ui/set_arguments.h"

namespace halvera::ui {
namespace {

// One command line and everything expected from it; `name` only labels a failure.
struct SetArgumentsCase {
    const char* name;
    QStringList arguments;
    QStringList remaining;
    // Empty when the option is absent, and also when it stands last without a value, which counts
    // as a problem instead.
    std::optional<QString> at;
    std::optional<QString> clockOffset;
    // Stays empty for a single recording; two or more paths are listed both here and in
    // `remaining`.
    QStringList setPaths;
    int problems;
};

TEST(SetArguments, TakeTheirValuesAndLeaveTheRest) {
    // An option takes the next argument whatever it looks like: from "--at b.ifv a.ifv", "b.ifv"
    // becomes the value, one recording remains and no set is made. "--attach" shows that matching
    // the beginning "--at" is not enough.
    const SetArgumentsCase cases[] = {
        {"nothing", {}, {}, {}, {}, {}, 0},
        {"one recording", {"a.ifv"}, {"a.ifv"}, {}, {}, {}, 0},
        {"two recordings", {"a.ifv", "b.ifv"}, {"a.ifv", "b.ifv"}, {}, {}, {"a.ifv", "b.ifv"}, 0},
        {"at with a value", {"--at", "14:00:00", "a.ifv"}, {"a.ifv"}, "14:00:00", {}, {}, 0},
        {"at with equals", {"--at=2026-12-16 14:00:00", "a.ifv"}, {"a.ifv"}, "2026-12-16 14:00:00", {}, {}, 0},
        {"a value that looks like a recording", {"--at", "b.ifv", "a.ifv"}, {"a.ifv"}, "b.ifv", {}, {}, 0},
        {"a value that looks like a flag", {"--clock-offset", "-01:00:00", "a.ifv"}, {"a.ifv"}, {}, "-01:00:00", {},
         0},
        {"both", {"--clock-offset=+400d00:00:00", "a.ifv", "--at", "10:00:00", "b.ifv"}, {"a.ifv", "b.ifv"},
         "10:00:00", "+400d00:00:00", {"a.ifv", "b.ifv"}, 0},
        {"no value at the end", {"a.ifv", "--at"}, {"a.ifv"}, {}, {}, {}, 1},
        {"other flags stay", {"-x", "/p", "a.ifv"}, {"-x", "/p", "a.ifv"}, {}, {}, {}, 0},
        {"a longer option is not ours", {"--attach", "a.ifv"}, {"--attach", "a.ifv"}, {}, {}, {}, 0},
    };
    for (const SetArgumentsCase& c : cases) {
        const SetArguments taken = takeSetArguments(c.arguments);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(taken.remaining, c.remaining) << c.name;
        EXPECT_EQ(taken.at, c.at) << c.name;
        EXPECT_EQ(taken.clockOffset, c.clockOffset) << c.name;
        EXPECT_EQ(taken.setPaths, c.setPaths) << c.name;
        EXPECT_EQ(taken.problems.size(), c.problems) << c.name;
    }
}

TEST(SetArguments, AFolderIsASet) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SetArguments taken = takeSetArguments({"--at", "12:00:00", folder.path()});
    // One folder is enough for a set, unlike the single recording in the table above.
    EXPECT_EQ(taken.setPaths, QStringList{folder.path()});
}

TEST(SetArguments, OneRecordingKeepsTheDesignedPath) {
    const SetArguments taken = takeSetArguments({"--at", "x.ifv", "-q", "a.ifv"});
    // "x.ifv" comes first but was taken as the value of --at, and "-q" is a flag, so the path
    // found must be "a.ifv".
    EXPECT_EQ(recordingPathFromArguments(taken.remaining), "a.ifv");
}

}  // namespace
}  // namespace halvera::ui
