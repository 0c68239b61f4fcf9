// The recordings a folder offers: the files directly in it whose extension
// is "ifv" in any case (subfolders are not entered), in name order.
#pragma once

#include <filesystem>
#include <vector>

namespace halvera::recording_set {

bool hasRecordingExtension(const std::filesystem::path& path);

// Empty when the folder cannot be read.
std::vector<std::filesystem::path> recordingFilesIn(const std::filesystem::path& folder);

}  // namespace halvera::recording_set
