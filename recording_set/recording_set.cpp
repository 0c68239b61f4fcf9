/*
 * Turns a mixed list of files and folders into recordings grouped by camera. Folders are first
 * expanded into one list of candidates, then the outline of each is read, and those that fail are
 * left out with a reason. The rest are grouped in a map, which puts the cameras in name order, and
 * each group is sorted by time.
 */
#include "recording_set/recording_set.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "recording_set/camera_name.h"
#include "recording_set/recording_folder.h"

namespace halvera::recording_set {

void orderByFirstPicture(std::vector<SetRecording>& recordings) {
    std::stable_sort(recordings.begin(), recordings.end(), [](const SetRecording& a, const SetRecording& b) {
        const std::int64_t first = a.firstPictureClock();
        const std::int64_t second = b.firstPictureClock();
        if (first != second) return first < second;
        // Equal times are settled by file name; if those match too, the stable sort keeps the
        // order of the input.
        return a.path.filename().string() < b.path.filename().string();
    });
}

SetContents gatherSet(const std::vector<std::filesystem::path>& paths, const OutlineReader& readOutline) {
    SetContents contents;
    std::vector<std::filesystem::path> candidates;
    std::optional<std::string> firstNamedCamera;
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            const std::vector<std::filesystem::path> inFolder = recordingFilesIn(path);
            candidates.insert(candidates.end(), inFolder.begin(), inFolder.end());
        } else {
            // Only a file with no candidate ahead of it sets this; a folder that gave recordings
            // earlier prevents it, an empty one does not.
            if (!firstNamedCamera && candidates.empty()) firstNamedCamera = cameraOf(path.filename().string());
            candidates.push_back(path);
        }
    }

    std::map<std::string, std::vector<SetRecording>> byCamera;
    for (const std::filesystem::path& path : candidates) {
        std::optional<custommp4::RecordingOutline> outline = readOutline(path.string());
        ++contents.outlinesRead;
        if (!outline) {
            contents.leftOut.push_back({path, kNotARecording});
            continue;
        }
        if (outline->videoFrames == 0 || !outline->firstVideoStamp) {
            contents.leftOut.push_back({path, kNoPictures});
            continue;
        }
        const std::string camera = cameraOf(path.filename().string());
        byCamera[camera].push_back({path, camera, *outline});
    }
    for (auto& [camera, recordings] : byCamera) {
        orderByFirstPicture(recordings);
        // The size before the push is the index this camera is about to get. If no recording of
        // the named camera was kept, chosenCamera stays untouched.
        if (firstNamedCamera && camera == *firstNamedCamera) contents.chosenCamera = contents.cameras.size();
        contents.cameras.push_back({camera, std::move(recordings)});
    }
    return contents;
}

}  // namespace halvera::recording_set
