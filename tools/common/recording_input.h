// Why a path named as a recording is none, in words for people: the tools
// say "there is no such file" or "it is a folder, not a recording" where the
// container library can only print "open file failed" or
// "ReadFilePropertiesObject failed 1".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halvera::tools {

// What is wrong with `path` before the container library is asked: no such
// file, a folder, an empty file, a file that cannot be read, each with the
// system's reason where there is one. Nothing when the path may hold a
// recording; a path that is no regular file (a pipe, a device) is left to
// the library.
std::optional<std::string> pathProblem(const std::string& path);

// Why the container library refused to open `path`, from the path itself and
// from the lines the library printed while refusing it (see
// ContainerMessages): the path's problem if it has one, else what the lines
// say the file is ("it is not a recording: ...", "it is a damaged
// recording: ...").
std::string whyNotOpened(const std::string& path, const std::vector<std::string>& containerMessages);

}  // namespace halvera::tools
