/*
 * Finds the phrase that tells a user why a path does not open as a recording. pathProblem asks the
 * file system, and whyNotOpened falls back from that to the library's collected lines and then to
 * a general phrase. The phrases name neither the path nor the tool, so a caller puts them after
 * words of its own.
 */
#include "tools/common/recording_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace halvera::tools {
namespace {

std::string withReason(const std::string& words, int error) {
    return words + " (" + std::strerror(error) + ")";
}

// The container library's refusals, by the start of the first line it
// printed, in the words a user is given.
struct Refusal {
    std::string_view line;
    const char* words;
};

// A line is compared with these from top to bottom, and the first line that begins with one of
// them decides the answer.
constexpr Refusal kRefusals[] = {
    {"open file failed", "it cannot be opened"},
    {"ReadFilePropertiesObject failed 1", "it is not a recording: it is too short for a recording's header"},
    {"ReadFilePropertiesObject failed 2", "it is not a recording: it does not begin with a recording's header"},
    {"ReadFilePropertiesObject failed 3", "it is not a recording: its header has the wrong size"},
    {"ReadVideoStreamPropertiesObject failed", "it is a damaged recording: its video description cannot be read"},
    {"ReadAudioStreamPropertiesObject failed", "it is a damaged recording: its sound description cannot be read"},
    {"ReadmdatSegmentObject1 ", "it is a damaged recording: its first segment cannot be read"},
    {"alloc memory", "it is a damaged recording: its index claims more than can be held in memory"},
    {"read video index table", "it is a damaged recording: its first index table cannot be read"},
    {"read audio index table", "it is a damaged recording: its first index table cannot be read"},
};

}  // namespace

std::optional<std::string> pathProblem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // Kept at once, as the string work below may change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return withReason("there is no such file", error);
        return withReason("it cannot be looked at", error);
    }
    if (S_ISDIR(status.st_mode)) return std::string("it is a folder, not a recording");
    // Returns before the open below, which on a pipe could wait for a writer.
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size == 0) return std::string("it is empty (0 bytes), not a recording");
    // Trying the open lets the system itself decide whether this user may read the file, which the
    // mode bits alone would not settle.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return withReason("it cannot be read", errno);
    close(descriptor);
    return std::nullopt;
}

std::string whyNotOpened(const std::string& path, const std::vector<std::string>& containerMessages) {
    // The path comes first because the system's reason is more exact than the library's general
    // "open file failed".
    if (auto problem = pathProblem(path)) return *problem;
    for (const std::string& line : containerMessages)
        for (const Refusal& refusal : kRefusals)
            if (std::string_view(line).starts_with(refusal.line)) return refusal.words;
    return "it is not a recording";
}

}  // namespace halvera::tools
