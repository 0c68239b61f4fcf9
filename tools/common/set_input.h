// The recordings a tool takes from its command line: a file stands for
// itself, a folder for one camera's recordings directly in it, the first
// camera in name order, in the order of their first pictures. The tools
// say which camera they took, which others the folder holds, and which
// of its files are no recordings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "container/custommp4_outline.h"

namespace halvera::tools {

struct SetInput {
    std::vector<std::string> recordings;
    // One line each, for the user: "FOLDER: camera ch01_, 3 recordings
    // (also in it: ch02_)", "FOLDER/notes.ifv left out: not a recording".
    std::vector<std::string> notes;
    // Named folders holding no recording.
    std::vector<std::string> emptyFolders;
};

SetInput setInputOf(const std::vector<std::string>& names);

// The container's outline of a recording, its diagnostic lines (printed
// for a file that is no recording) kept off the terminal.
std::optional<custommp4::RecordingOutline> quietOutline(const std::string& path);

}  // namespace halvera::tools
