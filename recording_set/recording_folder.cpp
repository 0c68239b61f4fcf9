/*
 * Goes through the folder's entries, keeps the regular files with a fitting extension and sorts
 * them by file name, since directory iteration promises no order.
 */
#include "recording_set/recording_folder.h"

#include <algorithm>
#include <system_error>

namespace halvera::recording_set {

bool hasRecordingExtension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The four characters include the dot.
    if (extension.size() != 4) return false;
    std::string lower;
    for (char c : extension) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == ".ifv";
}

std::vector<std::filesystem::path> recordingFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from `error`, which ends the loop: an entry whose type cannot be read is
        // skipped and the listing goes on.
        std::error_code typeError;
        if (entry->is_regular_file(typeError) && hasRecordingExtension(entry->path())) files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

}  // namespace halvera::recording_set
