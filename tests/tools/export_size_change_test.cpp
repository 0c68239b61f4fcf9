// Export of a recording whose picture size changes between segments
// (352x288 for 2 s, then 704x576 for 2 s): one file in which FFmpeg decodes
// and mpv shows every picture at its own size, each the same picture as the
// recorded stream's; a size that changes back is kept as well, and a clip
// after the change is of the new size alone.
#include <sstream>

#include "tests/tools/tools_fixtures.h"

namespace halvera::tools::test {
namespace {

const std::string kSizeChange = kFixtures + "/size-change.ifv";
const std::string kBeforeChange = kFixtures + "/before-change.264";  // 50 frames of 352x288
const std::string kAfterChange = kFixtures + "/after-change.264";    // 50 frames of 704x576

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> repeated(std::size_t count, const std::string& line) { return std::vector<std::string>(count, line); }

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The size of every picture FFmpeg decodes, "352x288", in order.
std::vector<std::string> pictureSizes(const std::filesystem::path& file) {
    std::vector<std::string> sizes = linesOf(
        run("ffprobe -v error -select_streams v:0 -show_entries frame=width,height -of csv=p=0:s=x " + quote(file.string())).out);
    // A key frame's line ends in an empty field for its side data.
    for (std::string& size : sizes)
        while (size.ends_with('x')) size.pop_back();
    return sizes;
}

// The MD5 of every picture FFmpeg decodes, each at its own size (not scaled
// to the first).
std::vector<std::string> pictureSums(const std::string& file) {
    std::vector<std::string> sums;
    const Ran ran = run("ffmpeg -nostdin -v error -i " + quote(file) + " -map 0:v -autoscale 0 -fps_mode passthrough -f framemd5 -");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    for (const std::string& line : linesOf(ran.out))
        if (line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
    return sums;
}

// The checksum and size of every picture showinfo sees, "112538CE 352x288".
std::vector<std::string> shownPictures(const std::string& log) {
    std::vector<std::string> shown;
    for (const std::string& line : linesOf(log)) {
        const auto sum = line.find(" checksum:"), size = line.find(" s:");
        if (line.find("showinfo") == std::string::npos || sum == std::string::npos || size == std::string::npos) continue;
        shown.push_back(line.substr(sum + 10, 8) + " " + line.substr(size + 3, line.find(' ', size + 3) - size - 3));
    }
    return shown;
}

std::vector<std::string> streamPictures(const std::string& stream) {
    return shownPictures(run("ffmpeg -nostdin -nostats -v info -i " + quote(stream) + " -vf showinfo -f null -").err);
}

struct ContainerCase {
    const char* name;
    const char* extension;
};

class SizeChangeExport : public testing::TestWithParam<ContainerCase> {};

TEST_P(SizeChangeExport, EveryPictureKeepsItsOwnSizeInFfmpegAndMpv) {
    ScratchDir dir;
    const auto output = dir.file(std::string("out.") + GetParam().extension);
    const Ran exported = run(std::string(HALVERA_EXPORT) + " " + quote(kSizeChange) + " " + quote(output.string()));
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "halvera-export: the picture size changes from 352x288 to 704x576 at 2.000 s; "
                            "every picture keeps its own size\n");
    EXPECT_EQ(pictureSizes(output), joined(repeated(50, "352x288"), repeated(50, "704x576")));
    EXPECT_EQ(pictureSums(output.string()), joined(pictureSums(kBeforeChange), pictureSums(kAfterChange)));

    const Ran played = run("mpv --no-config --vo=null --ao=null --untimed --framedrop=no --vf=lavfi=[showinfo] "
                           "--msg-level=all=error,ffmpeg=v " + quote(output.string()));
    EXPECT_EQ(played.status, 0) << played.err;
    // Errors are all mpv may say beside the pictures' lines.
    for (const std::string& line : linesOf(played.out + played.err))
        EXPECT_NE(line.find("Parsed_showinfo"), std::string::npos) << line;
    const std::vector<std::string> shown = shownPictures(played.out + played.err);
    EXPECT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown, joined(streamPictures(kBeforeChange), streamPictures(kAfterChange)));
}

INSTANTIATE_TEST_SUITE_P(Export, SizeChangeExport,
                         testing::Values(ContainerCase{"Mp4", "mp4"}, ContainerCase{"Matroska", "mkv"}), CaseName());

// A size that changes back is two changes, told in one line.
TEST(Export, SizesThatChangeBackAreEachKept) {
    ScratchDir dir;
    const auto recording = dir.file("there-and-back.ifv"), output = dir.file("there-and-back.mkv");
    ASSERT_EQ(run(std::string(HALVERA_RECMAKER) + " -o " + quote(recording.string()) + " --h264 " + quote(kBeforeChange) +
                  " --h264 " + quote(kAfterChange) + " --h264 " + quote(kBeforeChange))
                  .status,
              0);
    const Ran exported = run(std::string(HALVERA_EXPORT) + " " + quote(recording.string()) + " " + quote(output.string()));
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "halvera-export: the picture size changes 2 times, first from 352x288 to 704x576 at "
                            "2.000 s; every picture keeps its own size\n");
    EXPECT_EQ(pictureSizes(output),
              joined(joined(repeated(50, "352x288"), repeated(50, "704x576")), repeated(50, "352x288")));
}

// A clip that starts after the change is all of the new size, and says so
// in its stream.
TEST(Export, AClipAfterASizeChangeIsOfTheNewSize) {
    ScratchDir dir;
    const auto output = dir.file("after.mkv");
    const Ran exported =
        run(std::string(HALVERA_EXPORT) + " " + quote(kSizeChange) + " " + quote(output.string()) + " --from 2.5");
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x " +
                  quote(output.string()))
                  .out,
              "704x576\n");
    EXPECT_EQ(pictureSizes(output), repeated(50, "704x576"));
}

}  // namespace
}  // namespace halvera::tools::test
